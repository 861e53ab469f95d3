// child_signals.cpp - host side, the applet's process: the fault record and the backtrace
// answer, written from signal handlers.
#include "host/process/child_signals.h"

#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace host {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

SharedControl* gControl = nullptr;
volatile sig_atomic_t gFaulting = 0;
alignas(16) char gSignalStack[64 * 1024];

uint64_t ProgramCounter(void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    if (!uc) return 0;
#if defined(__x86_64__)
    return static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uint64_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

[[noreturn]] void EndBy(int sig) {
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);  // a signal that could not end it (never expected)
}

void OnFatal(int sig, siginfo_t* info, void* context) {
    // A fault while recording (the smashed stack the first one reported): end at once, with
    // whatever was recorded.
    if (gFaulting || !gControl) EndBy(sig);
    gFaulting = 1;
    FaultRecord& f = gControl->fault;
    f.signal = sig;
    f.code = info ? info->si_code : 0;
    f.address = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    f.pc = ProgramCounter(context);
    f.stage.store(1, std::memory_order_release);
    void* frames[kMaxBacktraceFrames];
    int count = backtrace(frames, kMaxBacktraceFrames);
    for (int i = 0; i < count; ++i) f.frames[i] = reinterpret_cast<uint64_t>(frames[i]);
    f.count = static_cast<uint32_t>(count);
    f.stage.store(2, std::memory_order_release);
    EndBy(sig);
}

void OnBacktraceRequest(int, siginfo_t*, void*) {
    if (!gControl) return;
    int saved = errno;
    BacktraceArea& b = gControl->backtrace;
    uint32_t request = b.request.load(std::memory_order_acquire);
    void* frames[kMaxBacktraceFrames];
    int count = backtrace(frames, kMaxBacktraceFrames);
    for (int i = 0; i < count; ++i) b.pc[i] = reinterpret_cast<uint64_t>(frames[i]);
    b.count = static_cast<uint32_t>(count);
    b.tid = static_cast<int32_t>(gettid());
    b.answered.store(request, std::memory_order_release);
    errno = saved;
}

}  // namespace

int BacktraceSignal() { return SIGRTMIN + 4; }

void InstallChildSignalHandlers(SharedControl* control) {
    gControl = control;
    void* warm[2];
    backtrace(warm, 2);  // glibc loads its unwinder on the first call: now, not in a handler
    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
    struct sigaction answer {};
    answer.sa_sigaction = OnBacktraceRequest;
    answer.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&answer.sa_mask);
    sigaction(BacktraceSignal(), &answer, nullptr);
}

}  // namespace host
