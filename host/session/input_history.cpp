// input_history.cpp - host side: the run's input, its report lines and its replay scripts.
#include "host/session/input_history.h"

#include <algorithm>

namespace host {

namespace {

// Keeps a run's input as entries of time, frame and command, converts them to and from single
// lines, and builds scripts that replay them up to a frame or a time. InputHistory expects
// startRun, then a Replay line per entry played again, then Replayed, and after that Input lines
// for new input. entries_ holds what the current run has taken, kept_ what lies beyond it, and
// before_ carries both from the previous run across the replay.
bool ReadNumber(const std::string& text, size_t* at, uint64_t* value) {
    size_t start = *at;
    uint64_t v = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        uint64_t digit = static_cast<uint64_t>(text[*at] - '0');
        // Tested before the multiplication, so a number above UINT64_MAX is refused and never
        // wraps.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
        ++*at;
    }
    *value = v;
    // Needs at least one digit and at most 20, the length of UINT64_MAX, which also bounds leading
    // zeros.
    return *at > start && *at - start <= 20;
}

std::string Waits(const std::vector<InputEntry>& entries, size_t count, uint64_t* now) {
    std::string text;
    *now = 0;
    for (size_t i = 0; i < count; ++i) {
        const InputEntry& e = entries[i];
        // Times turn into differences: entries at 100, 100 and 250 give "wait 100", two commands,
        // "wait 150" and the third. An entry earlier than *now gets no wait and does not move *now
        // back.
        if (e.ms > *now) text += "wait " + std::to_string(e.ms - *now) + "\n";
        *now = std::max(*now, e.ms);
        text += e.command + "\n";
    }
    return text;
}

}  // namespace

std::string FormatHistoryLine(const HistoryLine& line) {
    const InputEntry& e = line.entry;
    std::string times = std::to_string(e.ms) + " " + std::to_string(e.frame);
    switch (line.kind) {
    case HistoryLine::Kind::Input:
        return "input " + times + " " + e.command;
    case HistoryLine::Kind::Replay:
        return "replay " + times + " " + e.command;
    case HistoryLine::Kind::Replayed:
        break;
    }
    return "replayed " + times;
}

// *line is written only once the whole text has parsed.
bool ParseHistoryLine(const std::string& text, HistoryLine* line) {
    HistoryLine read;
    size_t at = 0;
    // Each prefix includes its space, so "replayed " is not taken for "replay ".
    if (text.rfind("input ", 0) == 0) {
        read.kind = HistoryLine::Kind::Input;
        at = 6;
    } else if (text.rfind("replay ", 0) == 0) {
        read.kind = HistoryLine::Kind::Replay;
        at = 7;
    } else if (text.rfind("replayed ", 0) == 0) {
        read.kind = HistoryLine::Kind::Replayed;
        at = 9;
    } else {
        return false;
    }
    if (!ReadNumber(text, &at, &read.entry.ms) || at >= text.size() || text[at++] != ' ' ||
        !ReadNumber(text, &at, &read.entry.frame))
        return false;
    if (read.kind == HistoryLine::Kind::Replayed) {
        if (at != text.size()) return false;
    } else {
        if (at >= text.size() || text[at++] != ' ' || at >= text.size()) return false;
        read.entry.command = text.substr(at);
        // Read as unsigned char so that bytes from 0x80 up do not turn negative and fail the test
        // for control characters.
        for (unsigned char c : read.entry.command)
            if (c < 0x20 || c == ';' || c == '#') return false;  // one plain command
    }
    *line = std::move(read);
    return true;
}

// Entries at the target frame itself are left out, as the script stops on reaching it.
std::string ScriptToFrame(const std::vector<InputEntry>& entries, uint64_t frame) {
    size_t count = 0;
    while (count < entries.size() && entries[count].frame < frame) ++count;
    uint64_t now = 0;
    std::string text = Waits(entries, count, &now);
    uint64_t from = count ? entries[count - 1].frame : 0;
    // With entries at frames 3 and 10 and a target of 12, both commands are followed by "frames
    // 2".
    if (frame > from) text += "frames " + std::to_string(frame - from) + "\n";
    return text;
}

// Unlike ScriptToFrame, this includes entries exactly at the target time.
std::string ScriptToTime(const std::vector<InputEntry>& entries, uint64_t ms) {
    size_t count = 0;
    while (count < entries.size() && entries[count].ms <= ms) ++count;
    uint64_t now = 0;
    std::string text = Waits(entries, count, &now);
    if (ms > now) text += "wait " + std::to_string(ms - now) + "\n";
    return text;
}

// During a replay entries_ is only partly refilled and kept_ is empty, so a second start must
// leave before_ alone or the rest of the earlier input would be lost.
void InputHistory::startRun() {
    // What the user could go forward through stays so while the new run replays.
    if (!replaying_) before_ = all();
    replaying_ = true;
    entries_.clear();
    kept_.clear();
}

void InputHistory::take(const HistoryLine& line) {
    switch (line.kind) {
    case HistoryLine::Kind::Replay:
        entries_.push_back(line.entry);
        break;
    // The replayed entries are matched to before_ by count, not content: with 5 entries before and
    // 3 replayed, the last 2 go to kept_.
    case HistoryLine::Kind::Replayed:
        replayedMs_ = line.entry.ms;
        replayedFrame_ = line.entry.frame;
        // The previous run's input past what was replayed is kept for going forward.
        if (before_.size() > entries_.size())
            kept_.assign(before_.begin() + static_cast<std::ptrdiff_t>(entries_.size()),
                         before_.end());
        before_.clear();
        replaying_ = false;
        reached(line.entry.ms);
        break;
    case HistoryLine::Kind::Input:
        // New input where the user went back to: what was kept past it is undone for good.
        if (!kept_.empty()) {
            kept_.clear();
            furthestMs_ = line.entry.ms;
        }
        entries_.push_back(line.entry);
        reached(line.entry.ms);
        break;
    }
}

// Played entries come first, then those kept for going forward; before_ is not included while a
// replay runs.
std::vector<InputEntry> InputHistory::all() const {
    std::vector<InputEntry> out = entries_;
    out.insert(out.end(), kept_.begin(), kept_.end());
    return out;
}

}  // namespace host
