// timers.h - host side: the shell's one-shot timers.
//
// A timer is keyed by its callback and user pointer: setting the same pair again replaces it.
// Cancelling with no callback drops every timer of the user pointer. Timers fire in order of
// due time, and in the order they were set when due at the same time. No allocation once the
// queue has grown to the applet's usual handful.
#pragma once

#include <cstddef>
#include <cstdint>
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
    TimerQueue() { timers_.reserve(16); }
    void set(uint64_t due, TimerCallback callback, void* user);
    // callback null: every timer of user.
    void cancel(TimerCallback callback, void* user);
    void clear() { timers_.clear(); }
    size_t size() const { return timers_.size(); }
    bool empty() const { return timers_.empty(); }
    // The timer that fires next, or null.
    const Timer* next() const;
    // Take the next timer out if it is due at or before now.
    bool takeDue(uint64_t now, Timer& out);

  private:
    std::vector<Timer> timers_;
    uint64_t nextSerial_ = 1;
};

}  // namespace host
