// color_quantizer.h - plug-in side (velkar_capture.so): a true-colour picture in 256 colours, for
// GIF frames.
//
// The palette comes from a median cut of the picture's colours (exact when it has 256 or fewer);
// pixels are mapped to it with ordered (8x8 Bayer) dithering, so that smooth gradients such as
// the triangle's come out as a fine even grain instead of bands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

struct PaletteColor {
    uint8_t r, g, b;
};

// At most maxColors (1..256) colours for the RGB888 pixels (3 bytes each).
std::vector<PaletteColor> MedianCutPalette(const uint8_t* rgb, size_t pixels, int maxColors);

// Whether every colour of the pixels is in palette exactly (then no dithering is needed).
bool PaletteIsExact(const uint8_t* rgb, size_t pixels, const std::vector<PaletteColor>& palette);

// One palette index per pixel of the width x height RGB888 picture, dithered unless exact.
std::vector<uint8_t> MapToPalette(const uint8_t* rgb, int width, int height,
                                  const std::vector<PaletteColor>& palette, bool dither);

}  // namespace host
