// clock.h - host side: the session's clock, virtual or real.
//
// Virtual time is a counter that only the run loop moves (deterministic: a frame costs nothing,
// a timer fires at exactly its due time); real time is the steady clock since the session opened,
// at a rate (a window's speed setting) and paused when the window says so.
#pragma once

#include <cstdint>

#include "host/platform/scaled_time.h"

namespace host {

enum class TimeMode { Virtual, Real };

class Clock {
  public:
    explicit Clock(TimeMode mode) : mode_(mode) {}
    TimeMode mode() const { return mode_; }
    // Milliseconds since the session opened.
    uint64_t now() const {
        if (mode_ == TimeMode::Virtual) return virtualNow_;
        return static_cast<uint64_t>(real_.now());
    }
    // The real clock's rate and pause; the virtual clock ignores them (its run loop paces it).
    ScaledTime& real() { return real_; }
    const ScaledTime& real() const { return real_; }
    // Virtual clock: move on to t (never back).
    void moveTo(uint64_t t) {
        if (t > virtualNow_) virtualNow_ = t;
    }

  private:
    TimeMode mode_;
    ScaledTime real_;
    uint64_t virtualNow_ = 0;
};

}  // namespace host
