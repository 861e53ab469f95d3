// event_names.h - host side: the names of the events the host delivers to an applet.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "EvtKeyPress" for 0x0101; null for a code without a name. Allocates nothing (the crash
// handler calls it).
const char* KnownEventName(uint16_t code);
// "EvtKeyPress" for 0x0101, or "0x1234" for a code without a name.
std::string EventName(uint16_t code);

}  // namespace host
