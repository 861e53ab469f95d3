// capture_presenter.cpp - host side: choosing the frames of an animation and timing them.
#include "host/presenters/capture_presenter.h"

#include <algorithm>
#include <filesystem>


namespace host {

namespace {

// The screen as RGB888, each pixel scale x scale.
void ScaledRgb(const ScreenView& screen, int scale, std::vector<uint8_t>& out) {
    std::vector<uint8_t> rgb = ToRGB888(screen);
    if (scale == 1) {
        out.swap(rgb);
        return;
    }
    int w = screen.width * scale, h = screen.height * scale;
    out.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* from =
                rgb.data() + (static_cast<size_t>(y / scale) * screen.width + x / scale) * 3;
            std::copy(from, from + 3, out.data() + (static_cast<size_t>(y) * w + x) * 3);
        }
}

}  // namespace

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
    writer_ = path.empty() ? OpenNumberedAnimation(plan_.outDir, plan_.app.name + "-capture",
                                                   plan_.captureFormat, w, h, error)
                           : OpenAnimation(path, w, h, error);
    if (!writer_) return false;
    path_ = writer_->path();
    startMs_ = now();
    havePending_ = false;
    return true;
}

void CapturePresenter::stop() {
    if (!writer_) return;
    std::string why;
    uint64_t end = now() - std::min(now(), startMs_);
    bool ok = !havePending_ || writer_->add(pending_.data(), pendingMs_, &why);
    ok = ok && writer_->finish(std::max(end, havePending_ ? pendingMs_ : 0), &why);
    path_ = writer_->path();  // the number may have moved on if another took it meanwhile
    writer_.reset();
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
    if (!writer_) return;
    // A new frame counts towards --capture-every; a redraw without one (the menu) is a new
    // picture all the same.
    if (frame != lastFrame_) {
        lastFrame_ = frame;
        if (framesSeen_++ % every_ != 0) return;
    }
    uint64_t t = now() - std::min(now(), startMs_);
    if (havePending_ && t < pendingMs_ + writer_->shortestFrameMs()) {
        ScaledRgb(screen, scale_, pending_);  // too soon to show apart: the newer picture wins
        return;
    }
    std::string why;
    if (havePending_ && !writer_->add(pending_.data(), pendingMs_, &why)) {
        if (error_.empty()) error_ = why;
        writer_.reset();
        return;
    }
    ScaledRgb(screen, scale_, pending_);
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
        if (writer_) {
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
