// timers.h - host side: the shell's one-shot timers.
//
// A timer is keyed by its callback and user pointer: setting the same pair again replaces it.
// Cancelling with no callback drops every timer of the user pointer. Timers fire in order of
// due time, and in the order they were set when due at the same time. The queue is ordered by
// due time, with an index by user pointer and callback (whose range for one user pointer is the
// cancel with no callback): setting, replacing, cancelling and firing each cost O(log n). At
// most kMaxPending timers are pending at once; the nodes of fired and cancelled timers are kept
// for the next ones, and the index entry of the timer fired last stays for its re-arm, so an
// applet re-arming its usual handful allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "frame/platform.h"

namespace host {

struct Timer {
    uint64_t due = 0;  // ms on the session clock
    uint64_t serial = 0;
    TimerCallback callback = nullptr;
    void* user = nullptr;
};

class TimerQueue {
  public:
    // The most timers an applet may have pending: a handset's timer service is as bounded as
    // its heap. The applets here use one.
    static constexpr size_t kMaxPending = 4096;

    TimerQueue() = default;
    TimerQueue(const TimerQueue&) = delete;  // fired_ points into its own index
    TimerQueue& operator=(const TimerQueue&) = delete;
    // False, and nothing set, when the pair is not pending and kMaxPending timers are.
    bool set(uint64_t due, TimerCallback callback, void* user);
    // callback null: every timer of user.
    void cancel(TimerCallback callback, void* user);
    void clear();
    size_t size() const { return byDue_.size(); }
    bool empty() const { return byDue_.empty(); }
    // The timer that fires next, or null.
    const Timer* next() const { return byDue_.empty() ? nullptr : &*byDue_.begin(); }
    // Take the next timer out if it is due at or before now.
    bool takeDue(uint64_t now, Timer& out);

  private:
    struct ByDue {
        bool operator()(const Timer& a, const Timer& b) const {
            return a.due != b.due ? a.due < b.due : a.serial < b.serial;
        }
    };
    // User pointer first, so that one user's timers are one range.
    struct Owner {
        uintptr_t user, callback;
        bool operator<(const Owner& o) const {
            return user != o.user ? user < o.user : callback < o.callback;
        }
    };
    using DueSet = std::set<Timer, ByDue>;
    // Each pending pair's timer; also the one pair whose timer fired last (byDue_.end()), kept
    // so that an applet re-arming from its callback finds its entry instead of making one.
    using OwnerMap = std::map<Owner, DueSet::iterator>;

    static Owner OwnerOf(TimerCallback callback, const void* user);
    DueSet::iterator insertDue(const Timer& t);
    void eraseDue(DueSet::iterator due);
    OwnerMap::iterator insertOwner(const Owner& owner);
    // The pair's entry and its timer, if pending.
    void eraseOwner(OwnerMap::iterator owner);

    DueSet byDue_;
    OwnerMap byOwner_;
    OwnerMap::iterator fired_ = byOwner_.end();
    std::vector<DueSet::node_type> spareDue_;
    std::vector<OwnerMap::node_type> spareOwner_;
    uint64_t nextSerial_ = 1;
};

}  // namespace host
