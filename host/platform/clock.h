// clock.h - host side: the session's clock, virtual or real.
//
// Virtual time is a counter that only the run loop moves (deterministic: a frame costs nothing,
// a timer fires at exactly its due time); real time is the steady clock since the session opened.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

enum class TimeMode { Virtual, Real };

class Clock {
  public:
    explicit Clock(TimeMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}
    TimeMode mode() const { return mode_; }
    // Milliseconds since the session opened.
    uint64_t now() const {
        if (mode_ == TimeMode::Virtual) return virtualNow_;
        auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    // Virtual clock: move on to t (never back).
    void moveTo(uint64_t t) {
        if (t > virtualNow_) virtualNow_ = t;
    }

  private:
    TimeMode mode_;
    std::chrono::steady_clock::time_point start_;
    uint64_t virtualNow_ = 0;
};

}  // namespace host
