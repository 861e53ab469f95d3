// call_stamp.h - host side (session): the "call in progress since T" stamp.
//
// Written around each outermost call into the module (an event, a timer callback) so that a
// watchdog outside the process can see a call that does not return, and a report can say
// which one was running. Plain data that may live in memory shared with another process
// (process/shared_region.h): a seqlock whose sequence is odd while the fields change.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>

namespace host {

enum class CallKind : uint32_t { None = 0, Event = 1, Timer = 2 };

struct CallStamp {
    std::atomic<uint32_t> sequence{0};
    uint32_t kind = 0;
    uint64_t sinceNs = 0;  // CLOCK_MONOTONIC when the call began
    uint64_t clockMs = 0;  // the session's clock then
    uint16_t code = 0, word = 0;
    uint32_t dword = 0;
};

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

// Stamps an outermost call (depth 0) for its duration; nested calls leave the stamp as it is.
class StampedCall {
  public:
    StampedCall(CallStamp* stamp, int depth, CallKind kind, uint64_t clockMs, uint16_t code = 0,
                uint16_t word = 0, uint32_t dword = 0)
        : stamp_(depth == 0 ? stamp : nullptr) {
        if (stamp_) StampCall(*stamp_, kind, clockMs, code, word, dword);
    }
    ~StampedCall() {
        if (stamp_) StampCall(*stamp_, CallKind::None, 0);
    }
    StampedCall(const StampedCall&) = delete;
    StampedCall& operator=(const StampedCall&) = delete;

  private:
    CallStamp* stamp_;
};

}  // namespace host
