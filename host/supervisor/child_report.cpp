// child_report.cpp - host side, velkar: the text of a report on the applet's process.
#include "host/supervisor/child_report.h"

#include <sys/wait.h>

#include <cstdio>

#include "frame/platform.h"
#include "host/process/signal_names.h"
#include "host/session/event_names.h"

namespace host {

namespace {

constexpr size_t kMostFramesShown = 24;

// The width is a minimum and does not count the 0x, so Hex4(0x1F, 4) gives 0x001F while a wider
// value keeps all its digits. A uint32_t needs at most eight, which the buffer holds.
std::string Hex4(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

bool IsKey(uint16_t code) { return code == EvtKey || code == EvtKeyPress || code == EvtKeyRelease; }

// Returns nothing at all for an empty ring, so the heading never stands alone. A negative answer
// prints as "-" with "being handled", and zero and nonzero print as 0 and 1. TakeSnapshot has
// already turned answers outside -1 to 1 into -1.
std::string Events(const SharedSnapshot& s) {
    if (s.events.empty()) return "";
    std::string text = "last events (time ms, code, word, long, answer):\n";
    for (const EventRing::Entry& e : s.events) {
        const char* name = KnownEventName(e.code);
        text += "  " + std::to_string(e.time) + " " + Hex4(e.code, 4) + " " + Hex4(e.word, 4) +
                " " + Hex4(e.dword, 8) + (e.answer < 0 ? " -" : e.answer ? " 1" : " 0") + "  " +
                (name ? name : "event") + (e.answer < 0 ? ", being handled\n" : "\n");
    }
    return text;
}

// The frames from the faulting one on (the handler's own frames before it are left out).
std::string FaultBacktrace(const FaultSnapshot& f, ChildPlaces& places) {
    if (f.frames.empty()) return "";
    size_t first = 0;
    // The last match wins, since the loop does not stop at the first. With frames A, B, pc, C the
    // list starts at index 2 and pc prints as #0. If pc is not among them, first stays 0 and the
    // list prints from its beginning.
    for (size_t i = 0; i < f.frames.size(); ++i)
        if (f.frames[i] == f.pc) first = i;
    std::string text = "backtrace:\n";
    for (size_t i = first, shown = 0; i < f.frames.size() && shown < kMostFramesShown;
         ++i, ++shown) {
        uint64_t address = f.frames[i];
        // The first frame is looked up at its own address because it is the instruction that
        // faulted. The later ones are return addresses, which point just past the call, so one
        // less is needed to land inside the calling instruction.
        text += "  #" + std::to_string(shown) + " " +
                places.place(address, i == first ? address : address - 1) + "\n";
    }
    return text;
}

// Picks one of three sources: the threads velkar unwound, else the child's own answer, else a line
// saying why there is neither. The fallback frames are ignored as soon as a single thread was
// captured.
std::string ThreadBacktraces(const ChildReportFacts& facts, ChildPlaces& places) {
    std::string text;
    for (const ThreadBacktrace& t : facts.threads) {
        text += "backtrace (thread " + std::to_string(t.tid) + ", " + t.name + "):\n";
        for (size_t i = 0; i < t.frames.size() && i < kMostFramesShown; ++i) {
            const FrameAddress& f = t.frames[i];
            // Frame 0 is where the thread was interrupted, so its pc is exact; the others are
            // return addresses and are looked up one byte back, inside the call.
            uint64_t lookup = i == 0 ? f.pc : f.pc - 1;
            std::string fallback = f.function.empty() ? "" : f.function + "+" + Hex(f.offset);
            text += "  #" + std::to_string(i) + " " + places.place(f.pc, lookup, fallback) + "\n";
        }
    }
    if (facts.threads.empty() && !facts.fallbackFrames.empty()) {
        text += "backtrace (the event thread's own answer):\n";
        size_t shown = 0;
        bool past = false;  // the answering handler's frames, up to the signal's return, left out
        for (size_t i = 0; i < facts.fallbackFrames.size() && shown < kMostFramesShown; ++i) {
            uint64_t address = facts.fallbackFrames[i];
            std::string place = places.place(address, address - 1);
            if (!past) {
                // The first two frames are dropped whatever they are, then those whose place still
                // names OnBacktraceRequest. After one frame has passed, the test is not made
                // again. With the handler at index 2, index 3 is printed as #0. The match is on
                // the function's name, so renaming that handler changes what is left out.
                past = place.find("OnBacktraceRequest") == std::string::npos && i >= 2;
                if (!past) continue;
            }
            text += "  #" + std::to_string(shown++) + " " + place + "\n";
        }
    }
    if (facts.threads.empty() && facts.fallbackFrames.empty())
        text += "backtrace missing: " +
                (facts.backtraceMissing.empty() ? std::string("no answer")
                                                : facts.backtraceMissing) +
                "\n";
    return text;
}

// Adding half a megabyte (1 << 19) before the shift rounds to the nearest one, halves upwards:
// 1572864 bytes, which is 1.5 MB, prints as 2 MB.
std::string MegaBytes(uint64_t bytes) { return std::to_string((bytes + (1u << 19)) >> 20) + " MB"; }

}  // namespace

int ExitStatusFor(ChildEnding ending) { return ending == ChildEnding::NotResponding ? 6 : 5; }

// The status numbers are written out in these strings, so they must change together with
// ExitStatusFor. Faulted has no label of its own and reaches default, which words it as a crash.
std::string ClosingLine(ChildEnding ending) {
    switch (ending) {
    case ChildEnding::NotResponding:
        return "velkar: exit status 6: the applet stopped responding";
    case ChildEnding::Quit:
        return "velkar: exit status 5: the applet quit";
    case ChildEnding::Killed:
    case ChildEnding::OverMemory:
        return "velkar: exit status 5: the applet ran out of memory";
    case ChildEnding::Malformed:
        return "velkar: exit status 5: the applet broke its channel to velkar";
    case ChildEnding::Crashed:
    default:
        return "velkar: exit status 5: the applet crashed";
    }
}

// "Unknown" means ReadCallStamp got no consistent copy or an invalid kind, whereas "no call" means
// a good copy that showed none in progress. An event without a known name reads like "event
// 0x7001"; key words print in hexadecimal and command items in decimal.
std::string DescribeCall(const CallSnapshot& call) {
    if (!call.known) return "an unknown call";
    switch (call.kind) {
    case CallKind::Event: {
        const char* name = KnownEventName(call.code);
        std::string text = name ? name : "event " + Hex4(call.code, 4);
        if (IsKey(call.code)) return text + " (key " + Hex4(call.word, 4) + ")";
        if (call.code == EvtCommand) return text + " (item " + std::to_string(call.word) + ")";
        return text;
    }
    case CallKind::Timer:
        return "a timer callback";
    case CallKind::None:
    default:
        return "no call";
    }
}

std::string FormatChildReport(const ChildReportFacts& facts, ChildPlaces& places) {
    const SharedSnapshot& s = facts.snapshot;
    const std::string app = "velkar: " + facts.appName;
    std::string text;
    switch (facts.ending) {
    case ChildEnding::Crashed: {
        // The wait status comes from the kernel, so it outranks the signal the child wrote down.
        // The child's is used only when the status does not show death by a signal.
        int sig = WIFSIGNALED(facts.waitStatus) ? WTERMSIG(facts.waitStatus) : s.fault.signal;
        text = app + " crashed: " + SignalName(sig);
        // The record counts only if it names the signal that ended the process. If a SIGSEGV was
        // recorded but the process died of SIGABRT, the recorded address, pc and frames are all
        // left out.
        bool recorded = s.fault.stage >= 1 && s.fault.signal == sig;
        // An abort is raised by a call and not by a bad memory access, so it has no faulting
        // address worth printing.
        if (recorded && sig != SIGABRT) text += " at address " + Hex(s.fault.address);
        text += "\n";
        if (recorded && s.fault.pc) text += "  in " + places.place(s.fault.pc, s.fault.pc) + "\n";
        if (recorded && s.fault.stage == 2) {
            text += FaultBacktrace(s.fault, places);
        } else if (recorded) {
            text += "backtrace missing: the applet's stack was too damaged to walk\n";
        } else {
            text += "backtrace missing: the applet's process could not record the fault\n";
            // With no usable record, the call in progress is the only hint of where the applet
            // was.
            if (s.call.known && s.call.kind != CallKind::None)
                text += "  during " + DescribeCall(s.call) + "\n";
        }
        break;
    }
    case ChildEnding::Quit: {
        int status = WIFEXITED(facts.waitStatus) ? WEXITSTATUS(facts.waitStatus) : 0;
        std::string during = s.call.known && s.call.kind != CallKind::None
                                 ? " during " + DescribeCall(s.call)
                                 : "";
        text = app + " quit" + during + " (exit status " + std::to_string(status) + ")\n";
        break;
    }
    case ChildEnding::Killed:
        text = app + " was killed (SIGKILL, not sent by velkar): most likely the kernel ran out "
                     "of memory and stopped the applet's process first\n";
        if (s.call.known && s.call.kind != CallKind::None)
            text += "  during " + DescribeCall(s.call) + "\n";
        break;
    case ChildEnding::NotResponding:
        text = app + " not responding in " + DescribeCall(s.call) + " for " +
               std::to_string(facts.stuckSeconds) + " s\n" + ThreadBacktraces(facts, places);
        break;
    case ChildEnding::OverMemory:
        text = app + " used " + MegaBytes(facts.privateBytes) +
               " of private memory, past its limit of " + MegaBytes(facts.limitBytes) +
               " (the heap budget and Mesa's own need); stopped\n";
        if (s.call.known && s.call.kind != CallKind::None)
            text += "  during " + DescribeCall(s.call) + "\n";
        break;
    case ChildEnding::Malformed:
        text = app + " sent velkar a malformed message (" + facts.fault + "); stopped\n";
        break;
    case ChildEnding::Faulted: {
        text = app + " faulted: " + facts.fault + ", called from " +
               places.place(facts.caller, facts.caller - 1) + "\n";
        // Skips the frames before the applet's call, as FaultBacktrace does with the handler's.
        // Here the first frame shown is a return address too, so every lookup below goes one byte
        // back.
        size_t first = 0;
        for (size_t i = 0; i < facts.faultFrames.size(); ++i)
            if (facts.faultFrames[i] == facts.caller) first = i;
        text += "backtrace:\n";
        for (size_t i = first, shown = 0; i < facts.faultFrames.size() && shown < kMostFramesShown;
             ++i, ++shown) {
            uint64_t address = facts.faultFrames[i];
            text += "  #" + std::to_string(shown) + " " + places.place(address, address - 1) + "\n";
        }
        break;
    }
    }
    // These closing parts follow whatever the ending was, so the switch above must leave its text
    // with a final newline.
    text += Events(s);
    text += "device: " + facts.device + "\n";
    text += "command line: " + facts.commandLine + "\n";
    return text;
}

}  // namespace host
