// input_history.h - host side (session): the input a run was given, with when it came, and the
// scripts that bring a new run of the same module back to a time or a frame.
//
// A run on a virtual clock is deterministic: the same module, plan and input give the same
// frames. So going back, reloading a rebuilt module and restoring a snapshot all start the
// applet again and replay its input. The history is kept by velkar from what the applet's
// process reports, one line per input ("input MS FRAME COMMAND"; "replay ..." for one it
// replayed; "replayed MS FRAME" when a replay is over). After going back, the input past the
// point gone back to is kept (going forward again replays it) until new input is given there;
// then it is dropped, as an editor's undo drops what was undone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct InputEntry {
    uint64_t ms = 0;      // the run's clock when it was given
    uint64_t frame = 0;   // frames swapped before it
    std::string command;  // in the script language ("press up")
};

// One line of the applet's process's report.
struct HistoryLine {
    enum class Kind { Input, Replay, Replayed };
    Kind kind = Kind::Input;
    InputEntry entry;  // Replayed: ms and frame where the replay ended
};
std::string FormatHistoryLine(const HistoryLine& line);
// False for a line that is not one (the reader of an untrusted process's lines).
bool ParseHistoryLine(const std::string& text, HistoryLine* line);

// The script that replays entries (in order) from a run's start: each after a wait since the
// one before; then toFrame: frames until that many frames are swapped; toMs: a wait until then.
std::string ScriptToFrame(const std::vector<InputEntry>& entries, uint64_t frame);
std::string ScriptToTime(const std::vector<InputEntry>& entries, uint64_t ms);

class InputHistory {
  public:
    // A new run of the applet starts: its replayed input arrives again ("replay" lines), then
    // the replay's end, then its new input. A run that ended before its replay was over (it
    // crashed, or did not load) leaves the history as it was before it.
    void startRun();
    void take(const HistoryLine& line);

    // Every entry the user can go back or forward through: those of the run, then those kept
    // past the point gone back to.
    std::vector<InputEntry> all() const;
    const std::vector<InputEntry>& current() const { return entries_; }
    // The furthest point of the recorded input, for going forward: the latest of the kept
    // entries and of where a run got.
    uint64_t furthestMs() const { return furthestMs_; }
    void reached(uint64_t ms) {
        if (ms > furthestMs_) furthestMs_ = ms;
    }
    bool hasKept() const { return !kept_.empty(); }
    const std::vector<InputEntry>& keptPart() const { return kept_; }
    // Where the last replay ended.
    uint64_t replayedMs() const { return replayedMs_; }
    uint64_t replayedFrame() const { return replayedFrame_; }

  private:
    std::vector<InputEntry> entries_;  // the present run's, replayed and live
    std::vector<InputEntry> before_;   // the previous run's, while the present one replays
    std::vector<InputEntry> kept_;     // past the point gone back to
    bool replaying_ = false;           // between startRun and the replay's end
    uint64_t furthestMs_ = 0, replayedMs_ = 0, replayedFrame_ = 0;
};

}  // namespace host
