// screen_canvas.cpp - host side: clipped drawing into the screen bitmap.
#include "host/platform/screen_canvas.h"

#include <algorithm>

#include "raster/colour.h"

namespace host {

// Two rectangles that do not overlap, or one with a negative size, give the all-zero rectangle, so
// loops over the result run no times. For example x 10 width 20 and x 25 width 10 meet from 25 to
// 30, a width of 5.
CanvasRect CanvasRect::intersect(const CanvasRect& o) const {
    // 64-bit ends: a rectangle near the int limits cannot overflow here.
    int64_t left = std::max<int64_t>(x, o.x);
    int64_t top = std::max<int64_t>(y, o.y);
    int64_t right = std::min<int64_t>(int64_t(x) + width, int64_t(o.x) + o.width);
    int64_t bottom = std::min<int64_t>(int64_t(y) + height, int64_t(o.y) + o.height);
    if (right <= left || bottom <= top) return CanvasRect{};
    return CanvasRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)};
}

Canvas::Canvas(const ScreenView& screen, const CanvasRect& clip) : screen_(screen) {
    // A screen that cannot be drawn on gets an empty clip. Each write is cut to the clip, so none
    // reaches the null or unknown pixels.
    bool usable = screen.pixels && screen.width > 0 && screen.height > 0 &&
                  (screen.depth == 16 || screen.depth == 32);
    clip_ = usable ? clip.intersect(CanvasRect{0, 0, screen.width, screen.height}) : CanvasRect{};
}

// The new clip is cut from this one, so nested canvases can only shrink.
Canvas Canvas::within(const CanvasRect& r) const {
    Canvas inner = *this;
    inner.clip_ = clip_.intersect(r);
    return inner;
}

Rgb Canvas::pixel(int x, int y) const { return PixelAt(screen_, x, y); }

void Canvas::fill(const CanvasRect& r, Rgb c) {
    CanvasRect area = clip_.intersect(r);
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) PutPixel(screen_, x, y, c);
}

void Canvas::blend(int x, int y, Rgb c, uint8_t coverage) {
    // The clip test must come before the pixel beneath is read and written.
    if (coverage == 0 || !clip_.contains(x, y)) return;
    if (coverage == 255) {
        PutPixel(screen_, x, y, c);
        return;
    }
    Rgb under = pixel(x, y);
    // Coverage in 255ths, rounded as the tools' pictures are.
    PutPixel(screen_, x, y,
             Rgb{raster::Mix(under.r, c.r, coverage, 255), raster::Mix(under.g, c.g, coverage, 255),
                 raster::Mix(under.b, c.b, coverage, 255)});
}

void Canvas::image(int x, int y, const formats::ResourceImage& img) {
    // The array must hold exactly four bytes a pixel, 1024 for a 16 x 16 image, as the indexing
    // below checks nothing more.
    if (img.width <= 0 || img.height <= 0 ||
        img.rgba.size() != static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4)
        return;
    CanvasRect area = clip_.intersect(CanvasRect{x, y, img.width, img.height});
    for (int py = area.y; py < area.y + area.height; ++py) {
        for (int px = area.x; px < area.x + area.width; ++px) {
            // Counted from the image's own corner, not the clipped area's: with x at -3 the first
            // column drawn, px 0, reads image column 3.
            size_t i = (static_cast<size_t>(py - y) * static_cast<size_t>(img.width) +
                        static_cast<size_t>(px - x)) *
                       4;
            blend(px, py, Rgb{img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]}, img.rgba[i + 3]);
        }
    }
}

// The last row gets bottom exactly because the division is by height - 1: from 0 to 200 over 5
// rows, row 2 gives 200 * 2 / 4 = 100 and row 4 gives 200. The difference is taken as int so that
// a channel can also fall.
void Canvas::verticalGradient(const CanvasRect& r, Rgb top, Rgb bottom) {
    auto mix = [&](uint8_t p, uint8_t q, int row) {
        return static_cast<uint8_t>(p + (static_cast<int>(q) - p) * row / (r.height - 1));
    };
    for (int row = 0; row < r.height; ++row) {
        // A single row would divide by zero in mix, so it takes top. Colours follow the row's
        // place in r, so clipping hides rows without shifting the rest.
        Rgb colour = r.height <= 1 ? top
                                   : Rgb{mix(top.r, bottom.r, row), mix(top.g, bottom.g, row),
                                         mix(top.b, bottom.b, row)};
        fill(CanvasRect{r.x, r.y + row, r.width, 1}, colour);
    }
}

}  // namespace host
