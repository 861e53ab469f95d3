// shell.h - host side: the shell, through which a module creates services and arms timers.
//
// Shell_CreateInstance asks the ServiceFactory (the session, which knows every service) for the
// class and fails with a nonzero status for one it does not make. Shell_SetTimer and
// Shell_CancelTimer work on the one-shot timer queue (timers.h) on the session's clock; a set
// past the queue's TimerQueue::kMaxPending fails with StatusNoMemory, and the first such
// refusal is reported once on stderr.
#pragma once

#include "frame/platform.h"
#include "host/platform/clock.h"
#include "host/platform/ledger.h"
#include "host/platform/timers.h"

namespace host {

// Makes the platform objects a module asks the shell for.
class ServiceFactory {
  public:
    virtual ~ServiceFactory() = default;
    // StatusSuccess and a referenced object in *out, or a failure status and null.
    virtual int createInstance(ClassId cls, void** out) = 0;
};

class ShellService {
  public:
    ShellService(Ledger& ledger, TimerQueue& timers, const Clock& clock, ServiceFactory& factory);
    // Frees the shell whatever references are left (the module is gone by then).
    ~ShellService();
    ShellService(const ShellService&) = delete;
    ShellService& operator=(const ShellService&) = delete;

    // The shell object, with one reference that this service owns.
    Shell* shell() const;
    // From now on Shell_SetTimer fails: no timer may outlive the applet.
    void closeTimers() { timersClosed_ = true; }
    // The handset's timer tick in ms: a timer falls due at the first tick at or after now +
    // its delay (1, the default, changes nothing).
    void setTimerTick(uint64_t ms) { tickMs_ = ms > 0 ? ms : 1; }

    int createInstance(ClassId cls, void** out) { return factory_.createInstance(cls, out); }
    int setTimer(int32_t ms, TimerCallback callback, void* user);
    void cancelTimer(TimerCallback callback, void* user) { timers_.cancel(callback, user); }

  private:
    TimerQueue& timers_;
    const Clock& clock_;
    ServiceFactory& factory_;
    bool timersClosed_ = false;
    uint64_t tickMs_ = 1;
    bool timerCapReported_ = false;
    void* object_ = nullptr;
};

}  // namespace host
