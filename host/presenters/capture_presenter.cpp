// capture_presenter.cpp - host side: choosing the frames of an animation and timing them.
#include "host/presenters/capture_presenter.h"

#include <algorithm>

#include "host/presenters/free_file_name.h"

namespace host {

CapturePresenter::CapturePresenter(Presenter& inner, CaptureSettings settings)
    : inner_(inner), settings_(std::move(settings)) {
    if (settings_.every == 0) settings_.every = 1;
}

CapturePresenter::~CapturePresenter() { stop(); }

bool CapturePresenter::open(const PresenterConfig& config, std::string* error) {
    if (!inner_.open(config, error)) return false;
    stop();  // a capture F9 started ends with the run it belongs to
    config_ = config;
    scale_ = config.scale > 0 ? config.scale : 1;
    lastFrame_ = UINT64_MAX;
    framesSeen_ = 0;
    if (!settings_.file.empty()) return start(settings_.file, error);
    return true;
}

bool CapturePresenter::start(const std::string& path, std::string* error) {
    std::unique_ptr<AnimationWriter> writer =
        OpenAnimation(path, config_.width * scale_, config_.height * scale_, error);
    if (!writer) return false;
    encoder_ = std::make_unique<CaptureEncoder>(
        std::move(writer), scale_, settings_.workers > 0 ? settings_.workers : CaptureWorkers());
    path_ = path;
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
    encoder_.reset();
    havePending_ = false;
    if (!ok) {
        if (error_.empty()) error_ = why;
        return;
    }
    if (settings_.notices) std::fprintf(settings_.notices, "velkar: wrote %s\n", path_.c_str());
}

void CapturePresenter::present(const ScreenView& screen, uint64_t frame) {
    inner_.present(screen, frame);
    if (!encoder_) return;
    // A new frame counts towards --capture-every; a redraw without one (the menu) is a new
    // picture all the same.
    if (frame != lastFrame_) {
        lastFrame_ = frame;
        if (framesSeen_++ % settings_.every != 0) return;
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
        std::string path = ClaimFreeFileName(config_.outDir, config_.appName + "-capture",
                                             "." + settings_.format, &why);
        if (path.empty() || !start(path, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            continue;
        }
        if (settings_.notices)
            std::fprintf(settings_.notices, "velkar: capturing to %s (F9 again stops)\n",
                         path.c_str());
    }
}

}  // namespace host
