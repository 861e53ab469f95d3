// recorder.h - host side: --record FILE, what was done in a run, in the script language.
//
// In a window: the user's keys, suspend, resume and screenshots, each after a "wait" for the
// time since the one before on the run's clock, and a last wait to the run's end, so that
// `velkar run APP --headless --script FILE` replays the run. Headless with a script: the script
// as run, one command a line in its plain form. The recorder keeps the times and writes the
// lines; the file is the program's, which opens it, checks it and closes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/session/run_plan.h"
#include "host/session/script.h"

namespace host {

// The plain form of a command ("tap up", "event 0x0100 0xE031 0x00000000").
std::string FormatCommand(const ScriptCommand& command);

// The comment lines a recording of plan's run starts with: the app and its screen, and in a
// window (a paced clock) the command line that replays it.
std::string RecordingHeader(const RunPlan& plan);

class Recorder {
  public:
    // Record into file (not owned), header (comment lines) first.
    void start(FILE* file, const std::string& header);
    bool recording() const { return file_ != nullptr; }
    // A script's command as it runs.
    void command(const ScriptCommand& command);
    // Something the user did at time (ms on the run's clock): line is a script command.
    void input(uint64_t time, const std::string& line);
    // The run ended at time: the last wait. Nothing is written afterwards; the file is
    // complete once its owner closes it.
    void finish(uint64_t time);

  private:
    void waitUntil(uint64_t time);

    FILE* file_ = nullptr;
    uint64_t last_ = 0;
};

}  // namespace host
