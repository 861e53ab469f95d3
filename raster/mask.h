// mask.h - shared drawing code, outside the plug-in boundary: coverage values over a
// rectangle (a glyph, a line of text), and turning one by quarter turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace raster {

// Coverage 0 (none) to 255 (full) over width x height pixels, rows top first.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
    uint8_t at(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

// The mask turned clockwise by quarter turns (any number, negative ones anticlockwise).
Mask TurnClockwise(const Mask& mask, int quarterTurns);

}  // namespace raster
