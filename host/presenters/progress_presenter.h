// progress_presenter.h - host side: progress of a headless run on the terminal, around another
// presenter.
//
// "velkar: frame N of M" on one line, rewritten at most twice a second after the first second,
// and erased at the end; every call is passed on to the presenter it wraps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"

namespace host {

// A presenter that shows progress on the terminal ("frame N, T s") around another one.
class ProgressPresenter : public Presenter {
  public:
    // The frames whose number this divides are the ones it looks at.
    static constexpr uint64_t kEvery = 64;
    ProgressPresenter(Presenter& inner, FILE* terminal, uint64_t maxFrames)
        : inner_(inner), terminal_(terminal), maxFrames_(maxFrames) {}
    bool open(const RunPlan& plan, std::string* error) override { return inner_.open(plan, error); }
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return inner_.interactive(); }
    void wakeOn(int fd) override { inner_.wakeOn(fd); }
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override {
        inner_.waitInput(timeoutMs, events);
    }
    void waitInputFor(std::chrono::microseconds timeout,
                      std::vector<InputEvent>& events) override {
        inner_.waitInputFor(timeout, events);
    }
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

  private:
    Presenter& inner_;
    FILE* terminal_;
    uint64_t maxFrames_;
    uint64_t lastPrintMs_ = 0;
    uint64_t startMs_ = 0;
    bool printed_ = false;
};

}  // namespace host
