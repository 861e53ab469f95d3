// watchdog.cpp - host side, velkar: how long the call has run, and the stuck child's backtraces.
#include "host/supervisor/watchdog.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/process/child_signals.h"
#include "host/supervisor/shared_snapshot.h"
#include "host/supervisor/thread_backtraces.h"

namespace host {

// Measures how long a call into the child has been running, and gathers backtraces when one is
// stuck. Times are monotonic nanoseconds, turned into whole milliseconds. For the backtraces an
// attach from outside is tried first unless the caller skips it; otherwise the child is signalled
// and the shared region polled for its answer. The facts end up with frames or with a reason for
// having none.
uint64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t CallRunningMs(const CallSnapshot& call, uint64_t nowNs) {
    // A start later than nowNs would wrap the unsigned subtraction into an enormous run time, so
    // it counts as 0.
    if (!call.known || call.kind == CallKind::None || call.sinceNs > nowNs) return 0;
    return (nowNs - call.sinceNs) / 1000000;
}

BacktraceWay BacktraceWayFor(const std::string& scopeText) {
    size_t at = scopeText.find_first_not_of(" \t\n");
    if (at == std::string::npos) return BacktraceWay::Attach;
    char scope = scopeText[at];
    return scope == '2' || scope == '3' ? BacktraceWay::AskTheChild : BacktraceWay::Attach;
}

BacktraceWay KernelBacktraceWay() {
    std::ifstream in("/proc/sys/kernel/yama/ptrace_scope");
    std::string text;
    // If the file cannot be opened, text stays empty, and BacktraceWayFor turns that into Attach.
    std::getline(in, text);
    return BacktraceWayFor(text);
}

void TakeStuckBacktraces(pid_t pid, SharedControl& control, ChildReportFacts* facts,
                         BacktraceWay way) {
    // Stays empty when the attach is skipped, so the message at the end then names only the
    // missing answer.
    std::string refused;
    if (way == BacktraceWay::Attach &&
        CaptureThreadBacktraces(pid, 32, &facts->threads, &refused))
        return;
    // The child's own answer: the event thread (tid = pid) writes it from its handler.
    uint32_t request = control.backtrace.request.fetch_add(1) + 1;
    // The request number is raised before the signal goes out, so it is in place when the handler
    // runs. tgkill picks the exact thread; a plain kill could be delivered to another one.
    if (syscall(SYS_tgkill, pid, pid, BacktraceSignal()) != 0) {
        facts->backtraceMissing = "the applet's process could not be asked for one";
        return;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFallbackAnswerMs);
    while (std::chrono::steady_clock::now() < until) {
        int32_t tid = 0;
        if (ReadBacktraceAnswer(control, request, &facts->fallbackFrames, &tid) &&
            !facts->fallbackFrames.empty())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    facts->fallbackFrames.clear();
    facts->backtraceMissing =
        (refused.empty() ? std::string() : refused + ", and ") +
        "the applet's event thread did not answer within " + std::to_string(kFallbackAnswerMs) +
        " ms";
}

}  // namespace host
