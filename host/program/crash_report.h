// crash_report.h - host side: a report instead of "Segmentation fault" when an applet faults.
//
// While a CrashGuard lives, SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT end the program with
// one report on stderr and in OUT/APP-crash.txt: the signal and fault address, where it
// happened (module + offset, and the function from the module's own symbol table), a short
// backtrace, the last events delivered with their times, the device played and the run's
// command line; then exit
// status 5. The handler runs on its own stack and uses only async-signal-safe calls (write,
// open, rename, mkdir, _exit; glibc's backtrace, loaded at start-up): everything it prints is
// looked up in tables made before the fault. The report file is whole or absent (written under
// a temporary name and renamed), and the temporaries of the outputs in progress are removed,
// each named (output_file.h). The same report, made outside a handler, tells of a fault
// the platform services caught themselves (reportAppletFault); while the guard lives the
// services' own reports name code places with its symbol tables too (code_place.h).
#pragma once

#include <cstdio>
#include <string>

#include "host/platform/applet_fault.h"
#include "host/session/app_folder.h"
#include "host/session/event_ring.h"

namespace host {

// The exit status of a run whose applet crashed (beside 0, 1, 2 and 3, see cli.h).
constexpr int kCrashExitStatus = 5;

class CrashGuard {
  public:
    // Reports name app, go to outDir/APP-crash.txt too, list ring's events (may be null), the
    // device (DescribeDevice's line) and the command line as given. One guard at a time; the
    // handlers before it come back after.
    CrashGuard(const AppFolder& app, const std::string& outDir, const std::string& device,
               const std::string& commandLine, const EventRing* ring);
    ~CrashGuard();
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

    // Call once the module is loaded: where it and the other loaded objects are in memory.
    void moduleLoaded();
    // Call once the module is unloaded and its faults reported: the handlers before the guard
    // come back at once, so that a fault of the host's own afterwards (reading the expected
    // pictures) is never reported as the applet's.
    void moduleUnloaded();

    // A fault of the applet's that the platform caught (applet_fault.h), which ended the run
    // without a signal: the same report, headed "velkar: APP faulted: WHAT, called from PLACE",
    // its backtrace from that place and the events as they were then, on err and in
    // OUT/APP-crash.txt, then "velkar: wrote ...". False when the file could not be written.
    bool reportAppletFault(const AppletFault& fault, const EventRing* events, FILE* err);
};

}  // namespace host
