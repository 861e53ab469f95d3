// dead_objects.h - host side: the quarantine of platform objects the applet released.
//
// At its last release an object is not freed: its table of operations is swapped for one whose
// every entry reports the call as the applet's fault, and its memory waits here, so that a
// later call through it reaches that table instead of reused memory. The kKept most recent
// dead objects are kept; the oldest is freed when one more comes. Found by address in a hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "frame/platform.h"

namespace host {

struct DeadObject {
    const void* object = nullptr;
    void (*free)(void*) = nullptr;  // gives the memory back (the object's own state is gone)
    ClassId cls = 0;
    const char* kind = "";  // "file manager", "display", ...
    std::string what;       // its ledger description
};

class DeadObjects {
  public:
    static constexpr size_t kKept = 65536;

    DeadObjects() = default;
    ~DeadObjects();  // frees every object still kept
    DeadObjects(const DeadObjects&) = delete;
    DeadObjects& operator=(const DeadObjects&) = delete;

    void add(DeadObject dead);
    // The dead object at that address, or null.
    const DeadObject* find(const void* object) const;
    size_t size() const { return byAddress_.size(); }

  private:
    std::vector<DeadObject> ring_;  // up to kKept; next_ is the oldest once full
    size_t next_ = 0;
    std::unordered_map<const void*, size_t> byAddress_;  // -> slot in ring_
};

}  // namespace host
