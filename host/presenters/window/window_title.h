// window_title.h - host side: the velkar window's title text.
//
// "velkar - APP - N fps" while the window shows every frame the applet swaps; when it shows
// fewer, both rates and the difference: "velkar - APP - 93 fps, shown 60, dropped 33"; then the
// run clock's state when it is not the usual (" - paused", " - speed 2x").
#pragma once

#include <cstddef>
#include <string>

#include "host/presenters/window/presentation_buffer.h"

namespace host {

// Writes the title into out (size bytes, always terminated); framesArrived false (no frame
// swapped yet, e.g. a menu or the home screen): no rates. status empty: none.
void FormatWindowTitle(char* out, size_t size, const std::string& base, bool framesArrived,
                       const FrameRates& rates, const std::string& status = "");

}  // namespace host
