// event_names.cpp - host side: event codes and their names.
#include "host/session/event_names.h"

#include <cstdio>

#include "frame/platform.h"

namespace host {

// Maps event codes to names with a switch over string literals, so a returned name stays valid for
// the whole run. EventName builds on it and falls back to hex digits, giving text for every code.
const char* KnownEventName(uint16_t code) {
    switch (code) {
    case EvtAppStart:
        return "EvtAppStart";
    case EvtAppStop:
        return "EvtAppStop";
    case EvtAppSuspend:
        return "EvtAppSuspend";
    case EvtAppResume:
        return "EvtAppResume";
    case EvtKey:
        return "EvtKey";
    case EvtKeyPress:
        return "EvtKeyPress";
    case EvtKeyRelease:
        return "EvtKeyRelease";
    case EvtCommand:
        return "EvtCommand";
    default:
        return nullptr;
    }
}

std::string EventName(uint16_t code) {
    if (const char* name = KnownEventName(code)) return name;
    // "0x", four digits and the terminator take 7 bytes.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", code);
    return buffer;
}

}  // namespace host
