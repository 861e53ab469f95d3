// child_report.h - host side, velkar: the report on an applet whose process ended or was
// stopped, written from what velkar knows without the child's help.
//
// The wait status the launcher reported, the shared region's snapshot (the last events, the
// call in progress, the child's own fault record when it could write one), the places of its
// objects, and for a stuck applet the backtraces velkar took. The text keeps the form of the
// crash report velkar writes for an applet in its own process: a first line saying what
// happened, where, the backtrace, the last events, the device and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/process/child_places.h"
#include "host/supervisor/shared_snapshot.h"
#include "host/supervisor/thread_backtraces.h"

namespace host {

// Why the applet's run ended early, as velkar saw it.
enum class ChildEnding {
    Crashed,        // a fatal signal of its own
    Quit,           // it exited by itself (exit, _exit) before velkar stopped it
    Killed,         // SIGKILL that velkar did not send: the kernel's out-of-memory killer
    NotResponding,  // the watchdog stopped a call that did not return
    OverMemory,     // velkar stopped it past its memory limit
    Malformed,      // it sent velkar what no child of velkar's sends
    Faulted,        // the platform caught a fault of its own (applet_fault.h): a crash too
};

// The exit status of a run that ended so: 6 for one not responding, else 5.
int ExitStatusFor(ChildEnding ending);
// "velkar: exit status 5: the applet crashed" and the like.
std::string ClosingLine(ChildEnding ending);

struct ChildReportFacts {
    std::string appName;
    std::string device;  // the handset it played (DescribeDevice's line)
    std::string commandLine;
    ChildEnding ending = ChildEnding::Crashed;
    int waitStatus = 0;
    SharedSnapshot snapshot;
    // NotResponding: how long the call had run, and every thread's backtrace (or why none).
    uint64_t stuckSeconds = 0;
    std::vector<ThreadBacktrace> threads;
    std::vector<uint64_t> fallbackFrames;  // the child's own answer, where velkar could not attach
    std::string backtraceMissing;          // why there is no backtrace at all
    // OverMemory.
    uint64_t privateBytes = 0, limitBytes = 0;
    // Malformed: what was wrong with the message. Faulted: what the applet did.
    std::string fault;
    // Faulted: the faulting call's return address and the backtrace from it.
    uint64_t caller = 0;
    std::vector<uint64_t> faultFrames;
};

// "EvtKey (key 0xE035)", "EvtAppStart", "a timer callback", "no call" for a call stamp.
std::string DescribeCall(const CallSnapshot& call);
// The report, ending with its device, its command line and a newline.
std::string FormatChildReport(const ChildReportFacts& facts, ChildPlaces& places);

}  // namespace host
