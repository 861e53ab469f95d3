// run_report.h - host side: the end of a run as the user sees it, and its exit status.
//
// The run loop's notes and error, the files written ("velkar: wrote ..."), what failed to be
// written, what the applet left behind (exit 3 under --strict) and its heap, then the golden
// pictures and the JUnit report (run_checks.h). A run the applet's fault ended (exit 5) lists
// nothing as left behind.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/presenters/presenter_stack.h"
#include "host/session/run_loop.h"
#include "host/session/session.h"

namespace host {

// What a stopped run's applet left behind and how much of its heap it used.
struct RunOutcome {
    // The platform caught a fault of the applet's (applet_fault.h): a crash, and what it held
    // then is no leak of its own.
    bool faulted = false;
    std::vector<HeldItem> held;
    uint64_t badFrees = 0;
    uint64_t frames = 0;  // swapped in all
    uint64_t heapPeak = 0, heapRefused = 0;
};
RunOutcome OutcomeOf(const Session& session);

// Prints the end of a run of plan (stopped; dumped: the texture files it wrote; stopSignal: the
// signal that stopped it, or 0, stop_request.h) and answers its exit status so far (the log and
// trace files are checked after it). Every file written is named once.
int ReportRun(const RunPlan& plan, const RunOutcome& outcome, const RunResult& result,
              PresenterStack& presenters, const std::vector<std::string>& dumped, int stopSignal,
              FILE* out, FILE* err);
inline int ReportRun(Session& session, const RunResult& result, PresenterStack& presenters,
                     const std::vector<std::string>& dumped, int stopSignal, FILE* out,
                     FILE* err) {
    return ReportRun(session.plan(), OutcomeOf(session), result, presenters, dumped, stopSignal,
                     out, err);
}

}  // namespace host
