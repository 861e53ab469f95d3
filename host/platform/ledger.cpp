// ledger.cpp - host side: the object and block accounting behind the end-of-run report.
#include "host/platform/ledger.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace host {

Ledger::~Ledger() {
    for (auto& [block, entry] : blocks_) std::free(const_cast<uint8_t*>(block));
}

uint32_t Ledger::addObject(ClassId cls, std::string what, const uint32_t* refs, uint32_t hostRefs,
                           void* object, void (*discard)(void*)) {
    uint32_t id = nextObjectId_++;
    objects_.push_back(ObjectEntry{id, cls, std::move(what), refs, hostRefs, object, discard});
    return id;
}

void Ledger::discardObjects() {
    // The discard functions leave the ledger themselves; work on a copy of the entries.
    std::vector<ObjectEntry> entries;
    entries.swap(objects_);
    for (const ObjectEntry& e : entries)
        if (e.discard) e.discard(e.object);
}

void Ledger::removeObject(uint32_t id) {
    auto it = std::find_if(objects_.begin(), objects_.end(),
                           [id](const ObjectEntry& e) { return e.id == id; });
    if (it != objects_.end()) objects_.erase(it);
}

void* Ledger::allocate(uint32_t size, const char* file, int line) {
    // A zero-byte request still gets a block of its own, so that it can be told apart and freed.
    if (size > budget_ || inUse_ > budget_ - size) {
        ++refused_;
        return nullptr;
    }
    void* block = std::calloc(1, size ? size : 1);
    if (!block) return nullptr;
    inUse_ += size;
    if (inUse_ > peak_) peak_ = inUse_;
    std::string tag = file ? file : "?";
    tag += ':';
    tag += std::to_string(line);
    blocks_.emplace(static_cast<const uint8_t*>(block), BlockEntry{nextBlockSerial_++, size, std::move(tag)});
    return block;
}

bool Ledger::release(void* block) {
    auto it = blocks_.find(static_cast<const uint8_t*>(block));
    if (it == blocks_.end()) return false;
    inUse_ -= it->second.size;
    blocks_.erase(it);
    std::free(block);
    return true;
}

uint64_t Ledger::bytesFrom(const void* p) const {
    const auto* at = static_cast<const uint8_t*>(p);
    auto it = blocks_.upper_bound(at);
    if (it == blocks_.begin()) return 0;
    --it;
    // std::less orders unrelated pointers too; the difference is taken only inside the block.
    uint64_t size = it->second.size ? it->second.size : 1;
    if (std::less<const uint8_t*>()(at, it->first + size))
        return size - static_cast<uint64_t>(at - it->first);
    return 0;
}

void Ledger::addGlName(std::string what) { glNames_.push_back(std::move(what)); }

std::vector<HeldItem> Ledger::held() const {
    std::vector<HeldItem> items;
    for (const ObjectEntry& e : objects_) {
        uint32_t refs = e.refs ? *e.refs : 0;
        if (refs <= e.hostRefs) continue;
        HeldItem item;
        item.kind = HeldItem::Kind::Object;
        item.classId = e.cls;
        item.what = e.what;
        item.refs = refs - e.hostRefs;
        items.push_back(std::move(item));
    }
    std::vector<std::pair<uint64_t, HeldItem>> blocks;
    for (const auto& [block, e] : blocks_) {
        HeldItem item;
        item.kind = HeldItem::Kind::Block;
        item.what = e.tag;
        item.size = e.size;
        blocks.emplace_back(e.serial, std::move(item));
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [serial, item] : blocks) items.push_back(std::move(item));
    for (const std::string& what : glNames_) {
        HeldItem item;
        item.kind = HeldItem::Kind::GlName;
        item.what = what;
        items.push_back(std::move(item));
    }
    return items;
}

std::string Describe(const HeldItem& item) {
    if (item.kind == HeldItem::Kind::GlName || item.kind == HeldItem::Kind::Thread) return item.what;
    if (item.kind == HeldItem::Kind::Block)
        return "block of " + std::to_string(item.size) + " byte" + (item.size == 1 ? "" : "s") +
               " from " + item.what;
    std::string text = item.what + " (" + std::to_string(item.refs) + " reference" +
                       (item.refs == 1 ? "" : "s") + ")";
    return text;
}

}  // namespace host
