// stop_request.cpp - host side: the stop signals' handler, the 2-second limit and the program's
// end by the signal.
#include "host/platform/stop_request.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform/output_file.h"

namespace host {

namespace {

// One per process (the window plug-in takes the program's).
struct StopState {
    std::atomic<int> signal{0};
    std::atomic<bool> taken{false};
    std::atomic<bool> atOnce{false};
    int wakeFd = -1;
};

// How long a request may wait to be taken before the program ends without finishing.
constexpr unsigned kTakeWithinSeconds = 2;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

StopState gStateStorage;
StopState* const gState = &gStateStorage;

void Say(const char* text) {
    size_t length = std::strlen(text);
    while (length) {
        ssize_t n = ::write(2, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

[[noreturn]] void EndBy(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action of the three ends the program
}

// In a handler: nothing but async-signal-safe calls.
[[noreturn]] void EndAtOnce(int sig, const char* why) {
    RemoveUnfinishedOutputs(2);
    Say("velkar: ");
    Say(StopSignalName(sig));
    Say(why);
    EndBy(sig);
}

void OnStopSignal(int sig) {
    int saved = errno;
    StopState& s = *gState;
    int before = 0;
    if (!s.signal.compare_exchange_strong(before, sig))
        EndAtOnce(before, " and a second signal: ended at once\n");
    if (s.atOnce.load()) s.taken.store(true);
    if (s.wakeFd >= 0) {
        uint64_t one = 1;
        (void)!::write(s.wakeFd, &one, sizeof one);
    }
    if (!s.taken.load()) alarm(kTakeWithinSeconds);
    errno = saved;
}

void OnTakeLimit(int) {
    StopState& s = *gState;
    int sig = s.signal.load();
    if (sig && !s.taken.load())
        EndAtOnce(sig, " not taken within 2 s (the applet is busy): ended at once\n");
}

}  // namespace

void InstallStopSignals() {
    StopState& s = *gState;
    if (s.wakeFd < 0) s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Other stop signals wait while one is handled; a second of the same kind is a second
    // request and ends the program at once.
    for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) {
        struct sigaction before {};
        sigaction(sig, nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    struct sigaction limit {};
    limit.sa_handler = OnTakeLimit;
    sigemptyset(&limit.sa_mask);
    limit.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &limit, nullptr);
}

int StopSignal() {
    StopState& s = *gState;
    int sig = s.signal.load();
    if (sig) s.taken.store(true);
    return sig;
}

int StopWakeFd() { return gState->wakeFd; }

void RequestStopAsIfBy(int signal) {
    StopState& s = *gState;
    int before = 0;
    if (!s.signal.compare_exchange_strong(before, signal)) return;
    s.taken.store(true);  // taken by whoever asked: no limit of 2 s here
    if (s.wakeFd >= 0) {
        uint64_t one = 1;
        (void)!::write(s.wakeFd, &one, sizeof one);
    }
}

void TakeStopRequestsAtOnce() {
    StopState& s = *gState;
    s.atOnce.store(true);
    if (s.signal.load()) s.taken.store(true);
}

const char* StopSignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

int EndProcess(int status) {
    int sig = gState->signal.load();
    if (!sig) return status;
    std::fflush(nullptr);
    EndBy(sig);
}

}  // namespace host
