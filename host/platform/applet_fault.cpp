// applet_fault.cpp - host side: capturing the backtrace of an applet's fault.
#include "host/platform/applet_fault.h"

#include <execinfo.h>

namespace host {

namespace {

constexpr int kMaxFrames = 32;

}  // namespace

AppletFault CaptureAppletFault(std::string what, const void* caller) {
    AppletFault fault;
    fault.what = std::move(what);
    fault.caller = caller;
    void* frames[kMaxFrames + 8];
    int count = backtrace(frames, kMaxFrames + 8);
    // The frames before the caller's are velkar's own way here.
    int first = 0;
    for (int i = 0; i < count; ++i)
        if (frames[i] == caller) {
            first = i;
            break;
        }
    for (int i = first; i < count && fault.frames.size() < kMaxFrames; ++i)
        fault.frames.push_back(frames[i]);
    return fault;
}

}  // namespace host
