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

TimerQueue::DueSet::iterator TimerQueue::insertDue(const Timer& t) {
    if (spareDue_.empty()) return byDue_.insert(t).first;
    DueSet::node_type node = std::move(spareDue_.back());
    spareDue_.pop_back();
    node.value() = t;
    return byDue_.insert(std::move(node)).position;
}

void TimerQueue::eraseDue(DueSet::iterator due) {
    DueSet::node_type node = byDue_.extract(due);
    if (spareDue_.size() < kMaxSpares) spareDue_.push_back(std::move(node));
}

TimerQueue::OwnerMap::iterator TimerQueue::insertOwner(const Owner& owner) {
    if (spareOwner_.empty()) return byOwner_.emplace(owner, byDue_.end()).first;
    OwnerMap::node_type node = std::move(spareOwner_.back());
    spareOwner_.pop_back();
    node.key() = owner;
    node.mapped() = byDue_.end();
    return byOwner_.insert(std::move(node)).position;
}

void TimerQueue::eraseOwner(OwnerMap::iterator owner) {
    if (owner == fired_) fired_ = byOwner_.end();
    if (owner->second != byDue_.end()) eraseDue(owner->second);
    OwnerMap::node_type node = byOwner_.extract(owner);
    if (spareOwner_.size() < kMaxSpares) spareOwner_.push_back(std::move(node));
}

bool TimerQueue::set(uint64_t due, TimerCallback callback, void* user) {
    auto owner = byOwner_.find(OwnerOf(callback, user));
    bool pending = owner != byOwner_.end() && owner->second != byDue_.end();
    if (!pending && byDue_.size() >= kMaxPending) return false;
    // A new serial is the largest: the timer goes after every other of its due time.
    Timer t{due, nextSerial_++, callback, user};
    if (owner == byOwner_.end()) owner = insertOwner(OwnerOf(callback, user));
    if (pending) eraseDue(owner->second);
    if (owner == fired_) fired_ = byOwner_.end();
    owner->second = insertDue(t);
    return true;
}

void TimerQueue::cancel(TimerCallback callback, void* user) {
    if (callback) {
        auto it = byOwner_.find(OwnerOf(callback, user));
        if (it != byOwner_.end()) eraseOwner(it);
        return;
    }
    auto key = reinterpret_cast<uintptr_t>(user);
    auto it = byOwner_.lower_bound(Owner{key, 0});
    while (it != byOwner_.end() && it->first.user == key) eraseOwner(it++);
}

void TimerQueue::clear() {
    byDue_.clear();
    byOwner_.clear();
    fired_ = byOwner_.end();
}

bool TimerQueue::takeDue(uint64_t now, Timer& out) {
    if (byDue_.empty() || byDue_.begin()->due > now) return false;
    out = *byDue_.begin();
    // The pair's entry stays as the one of the timer fired last: the usual re-arm from its own
    // callback finds it there. The one before goes now.
    if (fired_ != byOwner_.end()) eraseOwner(fired_);
    auto owner = byOwner_.find(OwnerOf(out.callback, out.user));
    eraseDue(owner->second);
    owner->second = byDue_.end();
    fired_ = owner;
    return true;
}

}  // namespace host
