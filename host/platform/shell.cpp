// shell.cpp - host side: the shell object: service creation and one-shot timers.
#include "host/platform/shell.h"

#include "host/platform/service_object.h"

namespace host {

namespace {

struct ShellState {
    ShellService* service;
};
// The last reference is the service's own, given back when the service ends; a module that
// drops more than it took leaves the count at zero and the object to the service.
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

const ShellOps kShellOps = {HostShell::kObjectOps, ShellCreateInstance, ShellSetTimer,
                            ShellCancelTimer};

}  // namespace

ShellService::ShellService(Ledger& ledger, TimerQueue& timers, const Clock& clock,
                           ServiceFactory& factory)
    : timers_(timers), clock_(clock), factory_(factory) {
    object_ = HostShell::Make(&kShellOps, ledger, 0, "shell", 1, this);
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
    timers_.set(due, callback, user);
    return StatusSuccess;
}

}  // namespace host
