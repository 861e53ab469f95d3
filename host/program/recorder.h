// recorder.h - host side: --record FILE, what was done in a run, in the script language.
//
// In a window: the user's keys, suspend, resume and screenshots, each after a "wait" for the
// time since the one before on the run's clock, and a last wait to the run's end, so that
// `velkar run APP --headless --script FILE` replays the run. Headless with a script: the script
// as run, one command a line in its plain form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/program/script.h"

namespace host {

// The plain form of a command ("tap up", "event 0x0100 0xE031 0x00000000").
std::string FormatCommand(const ScriptCommand& command);

class Recorder {
  public:
    // Record into file (opened, and finished, by the caller: out_files.h), starting with header
    // (comment lines).
    void open(FILE* file, const std::string& header);
    bool isOpen() const { return file_ != nullptr; }
    // A script's command as it runs.
    void command(const ScriptCommand& command);
    // Something the user did at time (ms on the run's clock): line is a script command.
    void input(uint64_t time, const std::string& line);
    // The run ended at time: the last wait. Nothing is recorded afterwards.
    void finish(uint64_t time);

  private:
    void waitUntil(uint64_t time);

    FILE* file_ = nullptr;
    uint64_t last_ = 0;
};

}  // namespace host
