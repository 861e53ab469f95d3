// shell.cpp - host side: the shell object: service creation and one-shot timers.
#include "host/platform/shell.h"

#include <cstdio>

#include "host/platform/service_object.h"

namespace host {

namespace {

struct ShellState {
    ShellService* service;
};
// The last reference is the service's own, given back when the service ends; a module that
// drops more than it took is at fault, and the count stays.
using HostShell = HostObject<Shell, ShellState, Lifetime::HostOwned>;

ShellService& ServiceOf(Shell* self) { return *HostShell::Of(self)->state.service; }

int ShellCreateInstance(Shell* self, ClassId cls, void** out) {
    return ServiceOf(self).createInstance(cls, out);
}

int ShellSetTimer(Shell* self, int32_t ms, TimerCallback callback, void* user) {
    return ServiceOf(self).setTimer(ms, callback, user);
}

int ShellCancelTimer(Shell* self, TimerCallback callback, void* user) {
    ServiceOf(self).cancelTimer(callback, user);
    return StatusSuccess;
}

constexpr char kCreateInstance[] = "Shell_CreateInstance";
constexpr char kSetTimer[] = "Shell_SetTimer";
constexpr char kCancelTimer[] = "Shell_CancelTimer";

// The shell never dies (the service owns it): only its live table.
const ShellOps kShellOps = {
    HostShell::kObjectOps,
    Operation<HostShell, ShellCreateInstance, kCreateInstance, StatusFailure>::Entry<true>,
    Operation<HostShell, ShellSetTimer, kSetTimer, StatusFailure>::Entry<true>,
    Operation<HostShell, ShellCancelTimer, kCancelTimer, StatusFailure>::Entry<true>};

}  // namespace

ShellService::ShellService(Ledger& ledger, TimerQueue& timers, const Clock& clock,
                           ServiceFactory& factory)
    : timers_(timers), clock_(clock), factory_(factory) {
    object_ = HostShell::Make(&kShellOps, nullptr, ledger, 0, "shell", 1, this);
}

ShellService::~ShellService() { HostShell::Destroy(static_cast<HostShell*>(object_)); }

Shell* ShellService::shell() const { return &static_cast<HostShell*>(object_)->iface; }

int ShellService::setTimer(int32_t ms, TimerCallback callback, void* user) {
    if (!callback || timersClosed_) return StatusFailure;
    uint64_t delay = ms > 0 ? static_cast<uint64_t>(ms) : 0;
    uint64_t due = clock_.now() + delay;
    // Rounded up to the tick, in virtual and real time alike: the clock counts from the
    // session's start, as a handset's ticks count from its own.
    if (tickMs_ > 1) due = (due + tickMs_ - 1) / tickMs_ * tickMs_;
    if (timers_.set(due, callback, user)) return StatusSuccess;
    if (!timerCapReported_) {
        timerCapReported_ = true;
        std::fprintf(stderr,
                     "velkar: the applet has %zu timers pending, the most it may have; "
                     "Shell_SetTimer refuses more with StatusNoMemory (reported once)\n",
                     TimerQueue::kMaxPending);
    }
    return StatusNoMemory;
}

}  // namespace host
