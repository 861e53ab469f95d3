// recorder.cpp - host side: writing the recorded script.
#include "host/session/recorder.h"

#include <algorithm>

#include "host/session/keys.h"

namespace host {

std::string FormatCommand(const ScriptCommand& c) {
    using Op = ScriptCommand::Op;
    char text[64];
    switch (c.op) {
    case Op::Wait:
        return "wait " + std::to_string(c.count);
    case Op::Frames:
        return "frames " + std::to_string(c.count);
    case Op::Press:
        return "press " + KeyName(c.code);
    case Op::Release:
        return "release " + KeyName(c.code);
    case Op::Key:
        return "key " + KeyName(c.code);
    case Op::Tap:
        return "tap " + KeyName(c.code);
    case Op::Suspend:
        return "suspend";
    case Op::Resume:
        return "resume";
    case Op::Command:
        return "command " + std::to_string(c.code);
    case Op::Event:
        std::snprintf(text, sizeof text, "event 0x%04X 0x%04X 0x%08X", c.code, c.word, c.dword);
        return text;
    case Op::Shot:
        return "shot " + c.file;
    }
    // Reached for an op without a case above; Recorder::command would then write an empty line.
    return "";
}

std::string RecordingHeader(const RunPlan& plan) {
    const DeviceProfile& d = plan.device;
    std::string screen = std::to_string(d.screenWidth()) + "x" + std::to_string(d.screenHeight());
    // A device other than the default is named: its keys, tick and GL are part of what replays.
    bool named = !d.isDefault();
    std::string header = "# velkar --record: " + plan.app.name + (named ? " on " + d.name : "") +
                         ", screen " + screen + ", depth " + std::to_string(d.depth) + "\n";
    // Each header line starts with '#' and ends in a newline, so the first command after it starts
    // on its own line.
    if (plan.clock == RunClock::Paced)
        header += "# replay: velkar run " + plan.app.name + " --headless" +
                  (named ? " --device " + d.name : "") + " --screen " + screen + " --depth " +
                  std::to_string(d.depth) + " --script FILE\n";
    return header;
}

// A null file leaves the recorder off: command, input and finish then do nothing.
void Recorder::start(FILE* file, const std::string& header) {
    file_ = file;
    last_ = 0;
    if (file_) std::fputs(header.c_str(), file_);
}

// Adds no wait and leaves last_ alone, unlike input, because the script's own wait commands come
// through here too.
void Recorder::command(const ScriptCommand& command) {
    if (file_) std::fprintf(file_, "%s\n", FormatCommand(command).c_str());
}

// Callers check file_ first. With last_ at 100, time 250 writes "wait 150"; a later call with 240
// writes nothing and last_ stays 250. The comparison keeps the unsigned difference from wrapping,
// and max keeps the waits from adding up to more than the latest time.
void Recorder::waitUntil(uint64_t time) {
    if (time > last_)
        std::fprintf(file_, "wait %llu\n", static_cast<unsigned long long>(time - last_));
    last_ = std::max(last_, time);
}

void Recorder::input(uint64_t time, const std::string& line) {
    if (!file_) return;
    waitUntil(time);
    std::fprintf(file_, "%s\n", line.c_str());
}

void Recorder::finish(uint64_t time) {
    if (!file_) return;
    waitUntil(time);
    std::fflush(file_);
    // The file is flushed, not closed, as its owner does that. Clearing the pointer turns later
    // calls into no-ops.
    file_ = nullptr;
}

}  // namespace host
