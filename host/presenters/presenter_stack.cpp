// presenter_stack.cpp - host side: stacking a run's presenters.
#include "host/presenters/presenter_stack.h"

namespace host {

// Builds a run's presenters from the inside out, moving top_ to each new layer, so each one wraps
// what was on top before it. The capture therefore has to be made before the progress line. The
// other methods tell which layers exist by their null pointers.
PresenterStack::PresenterStack(const RunPlan& plan, Presenter* window, FILE* notices,
                               FILE* terminal)
    : window_(window), shotEvery_(plan.shotEvery), top_(window ? window : &png_) {
    // Animated captures: from the start with a capture file, and on F9 in a window.
    if (!plan.captureFile.empty() || window) {
        capture_ = std::make_unique<CapturePresenter>(*top_, notices);
        top_ = capture_.get();
    }
    if (!window && terminal) {
        progress_ = std::make_unique<ProgressPresenter>(*top_, terminal, plan.maxFrames);
        top_ = progress_.get();
    }
}

void PresenterStack::followClock(std::function<uint64_t()> now) {
    // Without a capture nothing here needs the clock, and it is dropped.
    if (capture_) capture_->setClock(std::move(now));
}

PictureDemand PresenterStack::demand() const {
    PictureDemand d;
    if (window_ || capture_) return d;
    d.all = false;
    // With an interval of 100 and a progress line, every holds 100 and 64.
    if (shotEvery_) d.every.push_back(shotEvery_);
    if (progress_) d.every.push_back(ProgressPresenter::kEvery);
    return d;
}

std::vector<std::string> PresenterStack::errors() const {
    std::vector<std::string> errors;
    if (capture_ && !capture_->error().empty()) errors.push_back(capture_->error());
    if (!png_.error().empty()) errors.push_back(png_.error());
    return errors;
}

}  // namespace host
