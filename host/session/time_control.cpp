// time_control.cpp - host side: the speed steps and the status words.
#include "host/session/time_control.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

// Must stay in ascending order: Faster takes the first step above the speed, and Slower, walking
// backwards, the first below it.
constexpr double kSteps[] = {0.25, 0.5, 1, 2, 4, 8};

std::string Factor(double speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%gx", speed);
    return text;
}

}  // namespace

// The speed is clamped but not moved to a step, so it may start between two, such as 3.
TimeControl::TimeControl(double speed) : speed_(std::clamp(speed, kSlowest, kFastest)) {}

bool TimeControl::handle(InputKind kind) {
    switch (kind) {
    case InputKind::Pause:
        paused_ = !paused_;
        return true;
    case InputKind::Step:
        // A step also pauses, so stepping a running session stops it.
        paused_ = true;
        step_ = true;
        return true;
    case InputKind::FastOn:
        fast_ = true;
        return true;
    case InputKind::FastOff:
        fast_ = false;
        return true;
    case InputKind::Slower:
        // From 3 this passes 8 and 4 and settles on 2; Faster would go to 4. At the end of the
        // table the speed stays, and the input still counts as handled.
        for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
            if (*it < speed_) {
                speed_ = *it;
                break;
            }
        return true;
    case InputKind::Faster:
        for (double step : kSteps)
            if (step > speed_) {
                speed_ = step;
                break;
            }
        return true;
    default:
        return false;
    }
}

// Reading the request clears it, so several steps asked for between two calls count as one.
bool TimeControl::stepWanted() {
    bool wanted = step_;
    step_ = false;
    return wanted;
}

// Fast forward hides the chosen speed; paused at 0.5 gives "paused, speed 0.5x", and plain running
// at 1 an empty text.
std::string TimeControl::status(bool suspended) const {
    std::string words;
    auto add = [&](const std::string& word) { words += (words.empty() ? "" : ", ") + word; };
    if (paused_) add("paused");
    if (suspended) add("suspended");
    if (fast_)
        add("fast " + Factor(kFastForward));
    else if (speed_ != 1)
        add("speed " + Factor(speed_));
    return words;
}

}  // namespace host
