// timers.cpp - host side: the one-shot timer queue of the shell.
#include "host/platform/timers.h"

#include <algorithm>

namespace host {

void TimerQueue::set(uint64_t due, TimerCallback callback, void* user) {
    cancel(callback, user);
    timers_.push_back(Timer{due, nextSerial_++, callback, user});
}

void TimerQueue::cancel(TimerCallback callback, void* user) {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer& t) {
                                     return t.user == user && (!callback || t.callback == callback);
                                 }),
                  timers_.end());
}

const Timer* TimerQueue::next() const {
    const Timer* best = nullptr;
    for (const Timer& t : timers_)
        if (!best || t.due < best->due || (t.due == best->due && t.serial < best->serial))
            best = &t;
    return best;
}

bool TimerQueue::takeDue(uint64_t now, Timer& out) {
    const Timer* t = next();
    if (!t || t->due > now) return false;
    out = *t;
    timers_.erase(timers_.begin() + (t - timers_.data()));
    return true;
}

}  // namespace host
