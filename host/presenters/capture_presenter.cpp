// capture_presenter.cpp - host side: choosing the frames of an animation and timing them.
#include "host/presenters/capture_presenter.h"

#include <algorithm>
#include <filesystem>


namespace host {

CapturePresenter::CapturePresenter(Presenter& inner, FILE* notices)
    : inner_(inner), notices_(notices) {}

CapturePresenter::~CapturePresenter() { stop(); }

bool CapturePresenter::open(const RunPlan& plan, std::string* error) {
    if (!inner_.open(plan, error)) return false;
    stop();  // a capture F9 started ends with the run it belongs to
    plan_ = plan;
    scale_ = plan.pictureScale();
    every_ = std::max<uint64_t>(1, plan.captureEvery);
    lastFrame_ = UINT64_MAX;
    framesSeen_ = 0;
    if (!plan_.captureFile.empty()) return start(plan_.captureFile, error);
    return true;
}

bool CapturePresenter::start(const std::string& path, std::string* error) {
    int w = plan_.device.screenWidth() * scale_, h = plan_.device.screenHeight() * scale_;
    // No file named: F9's next free OUT/APP-capture-N (never over an earlier capture).
    std::unique_ptr<AnimationWriter> writer =
        path.empty() ? OpenNumberedAnimation(plan_.outDir, plan_.app.name + "-capture",
                                             plan_.captureFormat, w, h, error)
                     : OpenAnimation(path, w, h, error);
    if (!writer) return false;
    path_ = writer->path();
    encoder_ = std::make_unique<CaptureEncoder>(std::move(writer), scale_,
                                                workers_ > 0 ? workers_ : CaptureWorkers());
    startMs_ = now();
    havePending_ = false;
    return true;
}

void CapturePresenter::stop() {
    if (!encoder_) return;
    std::string why;
    uint64_t end = now() - std::min(now(), startMs_);
    bool ok = !havePending_ || encoder_->add(pending_, pendingMs_);
    ok = ok && encoder_->finish(std::max(end, havePending_ ? pendingMs_ : 0), &why);
    if (!ok && why.empty()) why = encoder_->error();
    path_ = encoder_->path();  // the number may have moved on if another took it meanwhile
    encoder_.reset();
    havePending_ = false;
    std::string name = std::filesystem::path(path_).filename().string();
    if (!ok) {
        if (error_.empty()) error_ = why;
        inner_.showNotice("capture failed: " + name);
        return;
    }
    if (notices_) {
        std::fprintf(notices_, "velkar: wrote %s\n", path_.c_str());
        std::fflush(notices_);  // at once: a capture F9 stopped is the user's to use now
    }
    inner_.showNotice("capture written: " + name);
}

void CapturePresenter::present(const ScreenView& screen, uint64_t frame) {
    inner_.present(screen, frame);
    if (!encoder_) return;
    // A new frame counts towards --capture-every; a redraw without one (the menu) is a new
    // picture all the same.
    if (frame != lastFrame_) {
        lastFrame_ = frame;
        if (framesSeen_++ % every_ != 0) return;
    }
    uint64_t t = now() - std::min(now(), startMs_);
    if (havePending_ && t < pendingMs_ + encoder_->shortestFrameMs()) {
        pending_.copyFrom(screen);  // too soon to show apart: the newer picture wins
        return;
    }
    if (havePending_ && !encoder_->add(pending_, pendingMs_)) {
        if (error_.empty()) error_ = encoder_->error();
        encoder_.reset();
        return;
    }
    pending_.copyFrom(screen);
    pendingMs_ = t;
    havePending_ = true;
}

void CapturePresenter::finish(const ScreenView& screen, uint64_t frame) {
    inner_.finish(screen, frame);
    stop();
}

void CapturePresenter::waitInput(int timeoutMs, std::vector<InputEvent>& events) {
    waitInputFor(std::chrono::milliseconds(std::max(0, timeoutMs)), events);
}

void CapturePresenter::waitInputFor(std::chrono::microseconds timeout,
                                    std::vector<InputEvent>& events) {
    size_t before = events.size();
    inner_.waitInputFor(timeout, events);
    // Capture toggles are this presenter's; the rest go on to the run loop.
    auto toggles =
        std::stable_partition(events.begin() + before, events.end(),
                              [](const InputEvent& e) { return e.kind != InputKind::Capture; });
    size_t count = static_cast<size_t>(events.end() - toggles);
    events.erase(toggles, events.end());
    for (size_t i = 0; i < count; ++i) {
        if (encoder_) {
            stop();
            continue;
        }
        std::string why;
        if (!start("", &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            continue;
        }
        if (notices_) {
            std::fprintf(notices_, "velkar: capturing to %s (F9 again stops)\n", path_.c_str());
            std::fflush(notices_);
        }
        inner_.showNotice("capturing: " + std::filesystem::path(path_).filename().string() +
                          " (F9 stops)");
    }
}

}  // namespace host
