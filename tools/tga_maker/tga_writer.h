// tga_writer.h - build-time tool (outside the plug-in boundary): writing Truevision TGA files.
//
// Encodes a picture held top row first as a bottom-left-origin TGA, type 2 (uncompressed) or
// type 10 (run-length), at 24 or 32 bits per pixel, with no image ID and no colour map.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/canvas.h"

namespace tga_maker {

// Recipes are painted on the shared RGBA canvas (raster/), rows top first.
using raster::Canvas;

struct TgaOptions {
    int depth = 24;    // 24 or 32 bits per pixel
    bool rle = false;  // type 10 instead of type 2
};

// The whole file: header, then the pixels bottom row first in B, G, R (, A) order. Run-length
// packets never cross the end of a row.
std::vector<uint8_t> EncodeTga(const Canvas& canvas, const TgaOptions& options);

}  // namespace tga_maker
