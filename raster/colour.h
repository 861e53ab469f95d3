// colour.h - shared drawing code, outside the plug-in boundary (build-time tools and the host's
// menus): an 8-bit RGBA colour, and the one rounding mix that every blend here uses.
#pragma once

#include <cstdint>

namespace raster {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Colour& o) const { return !(*this == o); }
};

// under moved toward over by amount / full (amount from 0 to full), rounded to the nearest
// value with halves up: the integer form of under + (over - under) * amount / full, so that
// 255ths of glyph coverage and 16ths of shape samples round the same way on every side.
constexpr uint8_t Mix(uint8_t under, uint8_t over, unsigned amount, unsigned full) {
    return static_cast<uint8_t>((under * (full - amount) + over * amount + full / 2) / full);
}

}  // namespace raster
