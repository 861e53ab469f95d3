// run_loop.h - host side: one run of an applet, from EvtAppStart to the last picture.
//
// The run loop drives a Session: the script's commands in order (its end ends the run), or,
// without a script, frames until a limit (headless) or until the window is closed. A window
// presenter's input (keys, suspend, resume, screenshot, quit, and the clock's pause, step, fast
// forward and speed) is handled while time passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/program/recorder.h"
#include "host/program/script.h"
#include "host/program/session.h"

namespace host {

struct RunOptions {
    uint64_t maxFrames = 0;  // 0: no limit
    uint64_t maxMs = 0;      // 0: no limit
    Script script;
    bool haveScript = false;
    std::string outDir = "out";  // where shot and screenshot files go
    int scale = 1;               // of those files
    // The window's clock: its speed (0.25 .. 8; the virtual clock headless ignores it), and
    // whether a virtual clock follows real time (a recorded window run).
    double speed = 1;
    bool paced = false;
    Recorder* recorder = nullptr;  // not owned: --record
};

struct RunResult {
    bool ok = true;
    std::string error;               // why the run stopped early ("velkar: ... line N: ...")
    std::vector<std::string> shots;  // files the script and screenshots wrote
    std::vector<std::string> printed;  // of those, the ones printed as they were written
    std::vector<std::string> notes;  // e.g. a frames command that ended early
};

// Run session (opened, not yet started) on presenter (opened). The session is not stopped.
RunResult RunSession(Session& session, Presenter& presenter, const RunOptions& options);

}  // namespace host
