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

#include "host/session/frame_sink.h"
#include "host/session/session.h"

namespace host {

struct RunResult {
    bool ok = true;
    std::string error;               // why the run stopped early ("velkar: ... line N: ...")
    std::vector<std::string> shots;  // files the script and screenshots wrote
    std::vector<std::string> printed;  // of those, the ones printed as they were written
    std::vector<std::string> notes;  // e.g. a frames command that ended early
};

// Run session (opened, not yet started) as its plan says: its script (parsed from the plan), its
// limits, its clock's pace and speed, shots into the plan's out folder at its picture scale;
// input from, and pictures to, its handles' frame sink (opened); what was done into the
// handles' recorder. The session is not stopped.
RunResult RunSession(Session& session);

// Where a script's `shot FILE` goes: FILE in the plan's out folder (or FILE when absolute).
std::string ShotPath(const RunPlan& plan, const std::string& file);

}  // namespace host
