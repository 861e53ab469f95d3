// applet_fault.h - host side: what an applet did that a handset would have crashed on.
//
// A call through an object the applet released, or an object velkar never handed out given as
// an argument: the call does nothing, and the fault (what was called, from where, the
// backtrace) goes to the session's AppletFaultSink, which ends the run as a crash does.
#pragma once

#include <string>
#include <vector>

namespace host {

struct AppletFault {
    std::string what;              // "Object_Release through a released file manager (...)"
    const void* caller = nullptr;  // the return address of the faulting call: in the applet
    std::vector<void*> frames;     // the backtrace from the caller on
};

class AppletFaultSink {
  public:
    virtual ~AppletFaultSink() = default;
    // what was done, and the return address of the faulting call; a sink that keeps the fault
    // takes its backtrace here (CaptureAppletFault), so that the faults it ignores cost none.
    virtual void appletFault(const std::string& what, const void* caller) = 0;
};

// The fault, with the backtrace taken here: its frames start at caller (the frames of velkar's
// own way to the sink are left out).
AppletFault CaptureAppletFault(std::string what, const void* caller);

}  // namespace host
