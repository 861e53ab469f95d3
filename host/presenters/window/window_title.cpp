// window_title.cpp - host side: the velkar window's title text.
#include "host/presenters/window/window_title.h"

#include <cstdio>

namespace host {

void FormatWindowTitle(char* out, size_t size, const std::string& base, bool framesArrived,
                       const FrameRates& rates) {
    if (!out || size == 0) return;
    if (!framesArrived) {
        std::snprintf(out, size, "%s", base.c_str());
    } else if (rates.shown == rates.swapped && rates.dropped == 0) {
        std::snprintf(out, size, "%s - %u fps", base.c_str(), rates.swapped);
    } else {
        std::snprintf(out, size, "%s - %u fps, shown %u, dropped %u", base.c_str(), rates.swapped,
                      rates.shown, rates.dropped);
    }
}

}  // namespace host
