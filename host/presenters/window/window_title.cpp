// window_title.cpp - host side: the velkar window's title text.
#include "host/presenters/window/window_title.h"

#include <cstdio>

namespace host {

// Picks one of three title forms, by whether frames have arrived and whether every swapped frame
// was shown; snprintf cuts what does not fit in size and still ends the string.
void FormatWindowTitle(char* out, size_t size, const std::string& base, bool framesArrived,
                       const FrameRates& rates, const std::string& status) {
    if (!out || size == 0) return;
    // The dash goes with the status, so an empty status leaves no trailing separator.
    const char* dash = status.empty() ? "" : " - ";
    if (!framesArrived) {
        std::snprintf(out, size, "%s%s%s", base.c_str(), dash, status.c_str());
    } else if (rates.shown == rates.swapped && rates.dropped == 0) {
        std::snprintf(out, size, "%s - %u fps%s%s", base.c_str(), rates.swapped, dash,
                      status.c_str());
    } else {
        std::snprintf(out, size, "%s - %u fps, shown %u, dropped %u%s%s", base.c_str(),
                      rates.swapped, rates.shown, rates.dropped, dash, status.c_str());
    }
}

}  // namespace host
