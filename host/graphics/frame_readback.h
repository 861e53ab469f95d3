// frame_readback.h - host side: a window surface's frame read back from GL into the screen.
//
// GL's rows run bottom-up, the screen's top-down. The read takes the fastest form Mesa offers
// for the screen's depth (RGB565 words for a 5-6-5 surface, BGRA bytes for a 32-bit screen),
// falling back on RGBA bytes converted pixel by pixel (pixel_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "host/platform/screen.h"

namespace host {

// Rows of GL_RGBA for the screen, padded for any pack alignment up to 8: the scratch buffer
// ReadFrameIntoScreen needs, allocated once per window surface.
size_t ReadbackBytes(const Screen& screen);
// Reads the current context's colour buffer into the screen bitmap.
void ReadFrameIntoScreen(Screen& screen, std::vector<uint8_t>& scratch);

}  // namespace host
