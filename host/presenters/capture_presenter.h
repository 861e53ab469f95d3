// capture_presenter.h - host side: the run as an animated GIF or WebP, around another presenter.
//
// Every frame (or every N-th) that reaches the presenter it wraps is also added to the
// animation, at its time on the run's clock, from open() when a file is named; in a window, the
// Capture input (F9) starts a capture into OUT/APP-capture-N.gif (or .webp) and stops it again.
// Every call is passed on to the wrapped presenter. On the run's thread a frame costs a copy of
// the screen's pixels; converting and encoding it is the capture encoder's (capture_encoder.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/presenters/animation_writer.h"
#include "host/presenters/capture_encoder.h"
#include "host/presenters/presenter.h"

namespace host {

// What it captures comes from the plan it is opened with: captureFile (from the start; empty:
// only when asked, F9), captureEvery (every N-th frame), captureFormat (of the captures F9
// starts: gif or webp). notices gets "velkar: wrote FILE" and the like (null: nowhere).
class CapturePresenter : public Presenter {
  public:
    CapturePresenter(Presenter& inner, FILE* notices);
    ~CapturePresenter() override;
    // The run's clock (ms); until set, every frame is at time 0.
    void setClock(std::function<uint64_t()> now) { now_ = std::move(now); }
    // Encoding threads of the captures started from now on (0, the default: CaptureWorkers()).
    void setEncodingWorkers(int workers) { workers_ = workers; }

    bool open(const RunPlan& plan, std::string* error) override;
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return inner_.interactive(); }
    void wakeOn(int fd) override { inner_.wakeOn(fd); }
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override;
    void waitInputFor(std::chrono::microseconds timeout,
                      std::vector<InputEvent>& events) override;
    std::vector<std::string> writtenFiles() const override { return inner_.writtenFiles(); }
    void showStatus(const std::string& status) override { inner_.showStatus(status); }
    void showNotice(const std::string& text) override { inner_.showNotice(text); }
    InspectorModel* inspector() override { return inner_.inspector(); }
    bool writePicture(const std::string& path, const ScreenView& screen, int scale,
                      std::string* error) override {
        return inner_.writePicture(path, screen, scale, error);
    }
    bool writeNumberedPicture(const std::string& dir, const std::string& stem,
                              const ScreenView& screen, int scale, std::string* path,
                              std::string* error) override {
        return inner_.writeNumberedPicture(dir, stem, screen, scale, path, error);
    }

    bool capturing() const { return encoder_ != nullptr; }
    // The first failure to write an animation, or empty.
    const std::string& error() const { return error_; }

  private:
    bool start(const std::string& path, std::string* error);
    void stop();
    uint64_t now() const { return now_ ? now_() : 0; }

    Presenter& inner_;
    FILE* notices_;
    RunPlan plan_;
    int scale_ = 1;
    uint64_t every_ = 1;
    int workers_ = 0;
    std::function<uint64_t()> now_;
    std::unique_ptr<CaptureEncoder> encoder_;
    std::string path_, error_;
    uint64_t startMs_ = 0, lastFrame_ = UINT64_MAX, framesSeen_ = 0;
    ScreenCopy pending_;  // the newest picture, not yet handed to the encoder
    uint64_t pendingMs_ = 0;
    bool havePending_ = false;
};

}  // namespace host
