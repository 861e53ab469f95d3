// progress_presenter.cpp - host side: the terminal's progress line of a headless run.
#include "host/presenters/progress_presenter.h"

#include <chrono>

namespace host {

namespace {

uint64_t WallMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

void ProgressPresenter::present(const ScreenView& screen, uint64_t frame) {
    inner_.present(screen, frame);
    // A clock read every 64 frames; a line at most twice a second, after the first second.
    if (!terminal_ || frame % kEvery != 0) return;
    uint64_t now = WallMs();
    if (!startMs_) startMs_ = now;
    if (now - startMs_ < 1000 || now - lastPrintMs_ < 500) return;
    lastPrintMs_ = now;
    printed_ = true;
    if (maxFrames_)
        std::fprintf(terminal_, "\rvelkar: frame %llu of %llu",
                     static_cast<unsigned long long>(frame),
                     static_cast<unsigned long long>(maxFrames_));
    else
        std::fprintf(terminal_, "\rvelkar: frame %llu", static_cast<unsigned long long>(frame));
    std::fflush(terminal_);
}

void ProgressPresenter::finish(const ScreenView& screen, uint64_t frame) {
    if (printed_) std::fprintf(terminal_, "\r\033[K");
    inner_.finish(screen, frame);
}

}  // namespace host
