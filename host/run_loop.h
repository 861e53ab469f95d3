// run_loop.h - host side: one run of an applet, from EvtAppStart to the last picture.
//
// The run loop drives a Session: the script's commands in order (its end ends the run), or,
// without a script, frames until a limit (headless) or until the window is closed. A window
// presenter's input (keys, suspend, resume, screenshot, quit) is handled while time passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/presenter.h"
#include "host/script.h"
#include "host/session.h"

namespace host {

struct RunOptions {
    uint64_t maxFrames = 0;  // 0: no limit
    uint64_t maxMs = 0;      // 0: no limit
    Script script;
    bool haveScript = false;
    std::string outDir = "out";  // where shot and screenshot files go
    int scale = 1;               // of those files
};

struct RunResult {
    bool ok = true;
    std::string error;               // why the run stopped early ("velkar: ... line N: ...")
    std::vector<std::string> shots;  // files the script and screenshots wrote
    std::vector<std::string> notes;  // e.g. a frames command that ended early
};

// Run session (opened, not yet started) on presenter (opened). The session is not stopped.
RunResult RunSession(Session& session, Presenter& presenter, const RunOptions& options);

// A presenter that shows progress on the terminal ("frame N, T s") around another one.
class ProgressPresenter : public Presenter {
  public:
    ProgressPresenter(Presenter& inner, FILE* terminal, uint64_t maxFrames)
        : inner_(inner), terminal_(terminal), maxFrames_(maxFrames) {}
    bool open(const PresenterConfig& config, std::string* error) override {
        return inner_.open(config, error);
    }
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    bool interactive() const override { return inner_.interactive(); }
    void waitInput(int timeoutMs, std::vector<InputEvent>& events) override {
        inner_.waitInput(timeoutMs, events);
    }
    std::vector<std::string> writtenFiles() const override { return inner_.writtenFiles(); }

  private:
    Presenter& inner_;
    FILE* terminal_;
    uint64_t maxFrames_;
    uint64_t lastPrintMs_ = 0;
    uint64_t startMs_ = 0;
    bool printed_ = false;
};

}  // namespace host
