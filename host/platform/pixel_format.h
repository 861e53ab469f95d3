// pixel_format.h - host side: the screen bitmap's two pixel formats, and a view of its pixels.
//
// Depth 16 is one native uint16_t RGB565 value per pixel, depth 32 one native uint32_t
// 0x00RRGGBB. Everything that packs, unpacks or converts screen pixels (the EGL adapter's frame
// readback, the menu control's drawing, the PNG writer, the window) does it through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// The screen bitmap as a whole: rows top-down, no padding. Presenters only read it; the menu
// control and the EGL adapter write into it.
struct ScreenView {
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int depth = 16;  // 16 or 32
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

inline int BytesPerPixel(int depth) { return depth == 16 ? 2 : 4; }

inline uint16_t PackRgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline uint32_t PackXrgb8888(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// RGB565 widened exactly: each channel's top bits repeat into its low bits (0x1F -> 0xFF).
inline Rgb UnpackRgb565(uint16_t v) {
    unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return Rgb{static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
               static_cast<uint8_t>((b << 3) | (b >> 2))};
}

inline Rgb UnpackXrgb8888(uint32_t v) {
    return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

inline size_t PixelIndex(const ScreenView& screen, int x, int y) {
    return static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x);
}

// Writes one pixel; nothing outside the screen.
inline void PutPixel(const ScreenView& screen, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
    size_t i = PixelIndex(screen, x, y);
    if (screen.depth == 16)
        static_cast<uint16_t*>(screen.pixels)[i] = PackRgb565(c.r, c.g, c.b);
    else
        static_cast<uint32_t*>(screen.pixels)[i] = PackXrgb8888(c.r, c.g, c.b);
}

// The pixel as the screen holds it; black outside the screen.
inline Rgb PixelAt(const ScreenView& screen, int x, int y) {
    if (!screen.pixels || x < 0 || y < 0 || x >= screen.width || y >= screen.height) return Rgb{};
    size_t i = PixelIndex(screen, x, y);
    if (screen.depth == 16) return UnpackRgb565(static_cast<const uint16_t*>(screen.pixels)[i]);
    return UnpackXrgb8888(static_cast<const uint32_t*>(screen.pixels)[i]);
}

// The whole screen as RGB888, rows top-down, 3 bytes a pixel.
std::vector<uint8_t> ToRGB888(const ScreenView& screen);

}  // namespace host
