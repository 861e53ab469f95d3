// presenter_stack.h - host side (presenters): the presenters of one run, stacked.
//
// Innermost the window (one the caller made, e.g. the home screen's) or, headless, the PNG
// files; around it the animated capture (from the start with the plan's capture file, and on F9
// in a window); outermost, headless on a terminal, the progress line. The top is the run's frame
// sink. A new presenter is one more layer here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/presenters/capture_presenter.h"
#include "host/presenters/png_presenter.h"
#include "host/presenters/presenter.h"
#include "host/presenters/progress_presenter.h"
#include "host/session/run_plan.h"

namespace host {

class PresenterStack {
  public:
    // window: the window to show plan's run in, or null for PNG files. notices: where captures
    // say what they wrote; terminal: where progress goes (null: no progress line).
    PresenterStack(const RunPlan& plan, Presenter* window, FILE* notices, FILE* terminal);
    PresenterStack(const PresenterStack&) = delete;
    PresenterStack& operator=(const PresenterStack&) = delete;

    Presenter& top() { return *top_; }
    bool open(const RunPlan& plan, std::string* error) { return top_->open(plan, error); }
    // The run's clock (ms) for the captures' frame times; null once the run is gone.
    void followClock(std::function<uint64_t()> now);

    // The PNG files written headless, in order (the last is the run's final picture); none in
    // a window.
    std::vector<std::string> pngFiles() const {
        return window_ ? std::vector<std::string>() : png_.writtenFiles();
    }
    // The pictures the stack looks at: every one with a window or a capture; headless, those of
    // the PNG files every N frames and of the progress line, and the last (frame_sink.h).
    PictureDemand demand() const;

    // The first failure of each presenter that writes files: the capture's, then the PNGs'.
    std::vector<std::string> errors() const;

  private:
    Presenter* window_;
    uint64_t shotEvery_ = 0;
    PngPresenter png_;
    std::unique_ptr<CapturePresenter> capture_;
    std::unique_ptr<ProgressPresenter> progress_;
    Presenter* top_;
};

}  // namespace host
