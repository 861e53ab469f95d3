// watchdog.h - host side, velkar: a call into the applet that does not return is stopped.
//
// The child stamps each call into the module (event or timer callback) with when it began, in
// the shared region; velkar looks at the stamp as it waits. A call past the limit is stuck:
// velkar takes every thread's backtrace from outside (thread_backtraces.h) and, where the
// kernel refuses the attach (Yama's ptrace_scope 2 or 3), asks the event thread for its own
// through the handler the child installed before confinement, waiting kFallbackAnswerMs for
// it. Then the caller kills the child and reports it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/process/shared_region.h"
#include "host/supervisor/child_report.h"

namespace host {

constexpr uint64_t kDefaultWatchdogSeconds = 10;
constexpr uint64_t kValgrindWatchdogSeconds = 60;
constexpr uint64_t kWindowNotRespondingMs = 2000;  // a window says so after this long
constexpr int kFallbackAnswerMs = 500;

// How long the call in progress has run at nowNs (CLOCK_MONOTONIC); 0 when there is none.
uint64_t CallRunningMs(const CallSnapshot& call, uint64_t nowNs);
uint64_t MonotonicNs();

enum class BacktraceWay { Attach, AskTheChild };

// How velkar gets a stuck child's backtrace on a kernel whose Yama ptrace_scope reads
// scopeText ("" without Yama): 0 and 1 let an ancestor attach, 2 and 3 do not.
BacktraceWay BacktraceWayFor(const std::string& scopeText);
// The same for this kernel (/proc/sys/kernel/yama/ptrace_scope).
BacktraceWay KernelBacktraceWay();

// The stuck child's backtraces into facts (threads, fallbackFrames or backtraceMissing).
// AskTheChild skips the attach (for a kernel known to refuse it, and for tests).
void TakeStuckBacktraces(pid_t pid, SharedControl& control, ChildReportFacts* facts,
                         BacktraceWay way = BacktraceWay::Attach);

}  // namespace host
