// freed_blocks.cpp - host side: the bounded memory of freed helper blocks.
#include "host/platform/freed_blocks.h"

#include <cstdlib>
#include <functional>

namespace host {

FreedBlocks::~FreedBlocks() {
    for (auto& [block, size] : blocks_) std::free(const_cast<uint8_t*>(block));
}

void FreedBlocks::add(uint8_t* block, uint64_t size) {
    if (size > kKeptBytes) {
        std::free(block);
        return;
    }
    while (!order_.empty() && (order_.size() >= kKeptBlocks || bytes_ + size > kKeptBytes))
        dropOldest();
    blocks_.emplace(block, size);
    order_.push_back(block);
    bytes_ += size;
}

void FreedBlocks::dropOldest() {
    const uint8_t* block = order_.front();
    order_.pop_front();
    auto it = blocks_.find(block);
    bytes_ -= it->second;
    blocks_.erase(it);
    std::free(const_cast<uint8_t*>(block));
}

bool FreedBlocks::holds(const void* p) const {
    const auto* at = static_cast<const uint8_t*>(p);
    auto it = blocks_.upper_bound(at);
    if (it == blocks_.begin()) return false;
    --it;
    // A zero-byte block still has its one byte: a pointer to it is a pointer into it.
    uint64_t size = it->second ? it->second : 1;
    return std::less<const uint8_t*>()(at, it->first + size);
}

}  // namespace host
