// freed_blocks.h - host side: the helper blocks an applet freed lately, their memory kept.
//
// Helper_Free does not give a block's memory back at once: the most recent ones stay here
// (kKeptBlocks of them, at most kKeptBytes in all), so that a pointer into one is known as a
// pointer into a freed block (the GL guard refuses it) and cannot meanwhile have become some
// other allocation of the module's own. A block larger than kKeptBytes is given back at once
// and not remembered; the oldest go when the bounds are reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

namespace host {

class FreedBlocks {
  public:
    static constexpr size_t kKeptBlocks = 8192;
    static constexpr uint64_t kKeptBytes = 32ull << 20;

    FreedBlocks() = default;
    ~FreedBlocks();  // gives back every block still kept
    FreedBlocks(const FreedBlocks&) = delete;
    FreedBlocks& operator=(const FreedBlocks&) = delete;

    // Takes a block from std::calloc of size bytes (at least 1 allocated).
    void add(uint8_t* block, uint64_t size);
    // True when p lies in a freed block still kept (its start included, its end not).
    bool holds(const void* p) const;
    size_t size() const { return order_.size(); }
    uint64_t bytes() const { return bytes_; }

  private:
    void dropOldest();
    std::map<const uint8_t*, uint64_t> blocks_;  // start -> size, by address
    std::deque<const uint8_t*> order_;           // oldest first
    uint64_t bytes_ = 0;
};

}  // namespace host
