// timers.cpp - host side: the one-shot timer queue of the shell.
#include "host/platform/timers.h"

namespace host {

namespace {

// Spare nodes kept beyond what is pending: enough for an applet's usual handful.
constexpr size_t kMaxSpares = 64;

}  // namespace

TimerQueue::Owner TimerQueue::OwnerOf(TimerCallback callback, const void* user) {
    return Owner{reinterpret_cast<uintptr_t>(user), reinterpret_cast<uintptr_t>(callback)};
}

void TimerQueue::insert(const Timer& t) {
    if (spareDue_.empty()) {
        byDue_.insert(t);
    } else {
        DueSet::node_type node = std::move(spareDue_.back());
        spareDue_.pop_back();
        node.value() = t;
        byDue_.insert(std::move(node));
    }
    Owner owner = OwnerOf(t.callback, t.user);
    if (spareOwner_.empty()) {
        byOwner_.emplace(owner, t);
    } else {
        OwnerMap::node_type node = std::move(spareOwner_.back());
        spareOwner_.pop_back();
        node.key() = owner;
        node.mapped() = t;
        byOwner_.insert(std::move(node));
    }
}

void TimerQueue::erase(OwnerMap::iterator owner) {
    DueSet::node_type due = byDue_.extract(owner->second);
    if (spareDue_.size() < kMaxSpares) spareDue_.push_back(std::move(due));
    OwnerMap::node_type node = byOwner_.extract(owner);
    if (spareOwner_.size() < kMaxSpares) spareOwner_.push_back(std::move(node));
}

bool TimerQueue::set(uint64_t due, TimerCallback callback, void* user) {
    auto it = byOwner_.find(OwnerOf(callback, user));
    if (it != byOwner_.end())
        erase(it);
    else if (byDue_.size() >= kMaxPending)
        return false;
    insert(Timer{due, nextSerial_++, callback, user});
    return true;
}

void TimerQueue::cancel(TimerCallback callback, void* user) {
    if (callback) {
        auto it = byOwner_.find(OwnerOf(callback, user));
        if (it != byOwner_.end()) erase(it);
        return;
    }
    auto key = reinterpret_cast<uintptr_t>(user);
    auto it = byOwner_.lower_bound(Owner{key, 0});
    while (it != byOwner_.end() && it->first.user == key) erase(it++);
}

void TimerQueue::clear() {
    byDue_.clear();
    byOwner_.clear();
}

bool TimerQueue::takeDue(uint64_t now, Timer& out) {
    if (byDue_.empty() || byDue_.begin()->due > now) return false;
    out = *byDue_.begin();
    erase(byOwner_.find(OwnerOf(out.callback, out.user)));
    return true;
}

}  // namespace host
