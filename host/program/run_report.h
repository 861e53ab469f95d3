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

// Prints the end of session's run (stopped; dumped: the texture files it wrote; stopSignal: the
// signal that stopped it, or 0, stop_request.h) and answers its exit status so far (the log and
// trace files are checked after it). Every file written is named once.
int ReportRun(Session& session, const RunResult& result, PresenterStack& presenters,
              const std::vector<std::string>& dumped, int stopSignal, FILE* out, FILE* err);

}  // namespace host
