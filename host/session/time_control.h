// time_control.h - host side: the window's hold on the run's clock: pause, one frame at a time,
// fast forward while Tab is held, and a speed from 0.25x to 8x.
//
// The run loop hands it the window's Pause .. Faster inputs and applies rate() and paused() to
// the clock it runs on (the session's real clock, or the pace of a virtual one).
#pragma once

#include <string>

#include "host/session/frame_sink.h"

namespace host {

class TimeControl {
  public:
    static constexpr double kSlowest = 0.25, kFastest = 8, kFastForward = 8;

    explicit TimeControl(double speed = 1);

    // Pause, Step, FastOn, FastOff, Slower or Faster: true, the state changed accordingly.
    // Step pauses a running clock; the loop then moves it on by one frame (stepWanted()).
    bool handle(InputKind kind);

    double rate() const { return fast_ ? kFastForward : speed_; }
    bool paused() const { return paused_; }
    // A step was asked for since the last call.
    bool stepWanted();

    // "paused, speed 0.5x" and the like; empty when the clock runs as the wall clock does.
    std::string status(bool suspended) const;

  private:
    double speed_;
    bool paused_ = false, fast_ = false, step_ = false;
};

}  // namespace host
