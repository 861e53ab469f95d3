// screen_canvas.h - host side: clipped drawing into the screen bitmap, for the menu control and
// the home screen.
//
// Solid rectangles, RGBA images and anti-aliased glyph coverage, blended into the RGB565 or
// 0x00RRGGBB screen (pixel_format.h). Every write is clipped to the canvas's rectangle and to the screen, so a
// caller can draw with any coordinates.
#pragma once

#include <cstdint>

#include "host/platform/pixel_format.h"
#include "formats/bar/resource_file.h"

namespace host {

struct CanvasRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const {
        return px >= x && py >= y && px - x < width && py - y < height;
    }
    CanvasRect intersect(const CanvasRect& o) const;
};

class Canvas {
  public:
    // Draws into screen within clip (cut to the screen; empty without pixel memory).
    Canvas(const ScreenView& screen, const CanvasRect& clip);

    const CanvasRect& clip() const { return clip_; }
    // The same screen, drawn into only where r and this canvas's clip overlap.
    Canvas within(const CanvasRect& r) const;

    void fill(const CanvasRect& r, Rgb colour);
    // Fill r with rows running evenly from top's colour to bottom's.
    void verticalGradient(const CanvasRect& r, Rgb top, Rgb bottom);
    // Mix colour into the pixel by coverage (0 none, 255 all of it).
    void blend(int x, int y, Rgb colour, uint8_t coverage);
    // The image with its top-left corner at x, y, blended by its alpha.
    void image(int x, int y, const formats::ResourceImage& image);
    // The pixel as the screen holds it (0 outside the screen).
    Rgb pixel(int x, int y) const;

  private:
    ScreenView screen_;
    CanvasRect clip_;
};

}  // namespace host
