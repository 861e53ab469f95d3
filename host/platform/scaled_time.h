// scaled_time.h - host side: milliseconds that follow the wall clock at a rate (0.25x .. 8x) and
// can stand still: the real clock of a session, and the pace a window gives a virtual one.
#pragma once

#include <chrono>
#include <cstdint>

namespace host {

class ScaledTime {
  public:
    ScaledTime() : since_(std::chrono::steady_clock::now()) {}

    // Milliseconds so far.
    double now() const {
        if (paused_) return base_;
        return base_ + WallMsSince(since_) * rate_;
    }
    double rate() const { return rate_; }
    bool paused() const { return paused_; }

    void setRate(double rate) {
        rebase();
        rate_ = rate > 0 ? rate : 1;
    }
    void setPaused(bool paused) {
        rebase();
        paused_ = paused;
    }
    // Move on to t at once (never back): a paused clock stepped to its next timer.
    void jumpTo(double t) {
        rebase();
        if (t > base_) base_ = t;
    }
    // Show t from now on, earlier or later (a pace that fell too far behind starts again).
    void setNow(double t) {
        rebase();
        base_ = t;
    }
    // Wall milliseconds until the time shows t: 0 when it does already, a day while paused.
    double wallMsUntil(double t) const {
        double left = t - now();
        if (left <= 0) return 0;
        return paused_ ? 86400000.0 : left / rate_;
    }

  private:
    static double WallMsSince(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    }
    void rebase() {
        base_ = now();
        since_ = std::chrono::steady_clock::now();
    }

    std::chrono::steady_clock::time_point since_;
    double base_ = 0;
    double rate_ = 1;
    bool paused_ = false;
};

}  // namespace host
