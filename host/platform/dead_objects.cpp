// dead_objects.cpp - host side: the bounded quarantine of released objects.
#include "host/platform/dead_objects.h"

namespace host {

DeadObjects::~DeadObjects() {
    for (DeadObject& d : ring_)
        if (d.object && d.free) d.free(const_cast<void*>(d.object));
}

void DeadObjects::add(DeadObject dead) {
    if (ring_.size() < kKept) {
        byAddress_[dead.object] = ring_.size();
        ring_.push_back(std::move(dead));
        return;
    }
    // Full: the oldest one's memory goes back now.
    DeadObject& oldest = ring_[next_];
    byAddress_.erase(oldest.object);
    if (oldest.free) oldest.free(const_cast<void*>(oldest.object));
    byAddress_[dead.object] = next_;
    oldest = std::move(dead);
    next_ = (next_ + 1) % kKept;
}

const DeadObject* DeadObjects::find(const void* object) const {
    auto it = byAddress_.find(object);
    return it == byAddress_.end() ? nullptr : &ring_[it->second];
}

}  // namespace host
