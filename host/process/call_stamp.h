// call_stamp.h - host side, the applet's process: the "call in progress since T" stamp.
//
// Written around each outermost call into the module (an event, a timer callback) so that
// velkar's watchdog can see a call that does not return, and a report can say which one was
// running. A seqlock: the sequence is odd while the fields change.
#pragma once

#include <time.h>

#include "host/process/shared_region.h"

namespace host {

inline uint64_t StampClockNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

inline void StampCall(CallStamp& stamp, CallKind kind, uint64_t clockMs, uint16_t code = 0,
                      uint16_t word = 0, uint32_t dword = 0) {
    uint32_t s = stamp.sequence.load(std::memory_order_relaxed);
    stamp.sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    stamp.kind = static_cast<uint32_t>(kind);
    stamp.sinceNs = kind == CallKind::None ? 0 : StampClockNs();
    stamp.clockMs = clockMs;
    stamp.code = code;
    stamp.word = word;
    stamp.dword = dword;
    stamp.sequence.store(s + 2, std::memory_order_release);
}

}  // namespace host
