// canvas.cpp - shared drawing code, outside the plug-in boundary: painting an RGBA canvas.
#include "raster/canvas.h"

#include <algorithm>
#include <cmath>

namespace raster {

namespace {

// [first, last) of a span start..start + length cut to 0..limit; 64-bit, so no sum overflows.
void Clip(int start, int length, int limit, int& first, int& last) {
    // Start -5 with length 8 and limit 10 gives 0 to 3. A span wholly outside gives last <= first,
    // which the callers' loops take as empty.
    first = static_cast<int>(std::max<int64_t>(start, 0));
    last = static_cast<int>(std::min<int64_t>(int64_t(start) + length, limit));
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 0) {
    // The buffer starts zeroed, so only each pixel's fourth byte needs setting to make it opaque.
    for (size_t i = 3; i < rgba_.size(); i += 4) rgba_[i] = 255;
}

Colour Canvas::pixel(int x, int y) const {
    const uint8_t* p = at(x, y);
    return Colour{p[0], p[1], p[2], p[3]};
}

// Replaces all four bytes, alpha included, without mixing; a position off the canvas is ignored.
void Canvas::put(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = at(x, y);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = colour.a;
}

void Canvas::fill(Colour colour) { rect(0, 0, width_, height_, colour); }

void Canvas::rect(int x, int y, int w, int h, Colour colour) {
    int x0, x1, y0, y1;
    Clip(x, w, width_, x0, x1);
    Clip(y, h, height_, y0, y1);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col) put(col, row, colour);
}

void Canvas::gradient(int y0, int y1, Colour top, Colour bottom) {
    auto mix = [](uint8_t a, uint8_t b, double t) {
        // The bytes are promoted to int, so b - a may be negative: from 200 to 100 at t = 0.25
        // gives 175.
        return static_cast<uint8_t>(std::lround(a + (b - a) * t));
    };
    // Only the rows on the canvas; each row's share is still counted from y0 to y1.
    const double span = static_cast<double>(y1) - y0;
    for (int y = std::max(y0, 0); y <= std::min(y1, height_ - 1); ++y) {
        // A single-row gradient has no span to divide by and takes the top colour. With y0 = -10
        // and y1 = 10 the first row painted is 0, already at t = 0.5.
        const double t = span == 0 ? 0.0 : (static_cast<double>(y) - y0) / span;
        const Colour c{mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t),
                       mix(top.a, bottom.a, t)};
        for (int x = 0; x < width_; ++x) put(x, y, c);
    }
}

void Canvas::blend(int x, int y, Colour colour, unsigned amount, unsigned full) {
    if (amount == 0 || full == 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Mix computes full - amount unsigned, so a larger amount would wrap around.
    amount = std::min(amount, full);
    uint8_t* p = at(x, y);
    p[0] = Mix(p[0], colour.r, amount, full);
    p[1] = Mix(p[1], colour.g, amount, full);
    p[2] = Mix(p[2], colour.b, amount, full);
    p[3] = Mix(p[3], colour.a, amount, full);
}

void Canvas::blend(const Mask& mask, int x, int y, Colour colour) {
    // Goes through the single-pixel blend, so parts of the mask that hang over an edge are clipped
    // one pixel at a time.
    for (int my = 0; my < mask.height; ++my)
        for (int mx = 0; mx < mask.width; ++mx) blend(x + mx, y + my, colour, mask.at(mx, my), 255);
}

void Canvas::paint(const Shape& shape, int samples, Colour colour) {
    if (samples < 1 || !shape.inside || width_ == 0 || height_ == 0) return;
    // The pixels the box touches, clamped to the canvas before they become whole numbers.
    const double xa = std::max(0.0, std::floor(shape.left));
    const double ya = std::max(0.0, std::floor(shape.top));
    const double xb = std::min(width_ - 1.0, std::ceil(shape.right));
    const double yb = std::min(height_ - 1.0, std::ceil(shape.bottom));
    // A box beyond an edge leaves the range reversed: a right side of -3 gives xb = -3 against xa
    // = 0.
    if (!(xa <= xb && ya <= yb)) return;
    // The coverage scale is the number of sample points: samples = 4 gives 16, so 8 hits blend the
    // colour in by half.
    const unsigned full = static_cast<unsigned>(samples * samples);
    for (int y = static_cast<int>(ya); y <= static_cast<int>(yb); ++y)
        for (int x = static_cast<int>(xa); x <= static_cast<int>(xb); ++x) {
            unsigned hits = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    if (shape.inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)) ++hits;
            blend(x, y, colour, hits, full);
        }
}

void Canvas::polygon(const std::vector<Point>& points, Colour colour) {
    const size_t n = points.size();
    if (n < 3) return;
    std::vector<double> crossings;
    for (int y = 0; y < height_; ++y) {
        // Rows are tested along their pixel centres, so a row is painted only where its middle
        // line runs through the polygon.
        const double sy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % n];
            // Counting a.y == sy as above on both ends makes a corner lying exactly on the line
            // count once where the outline passes through it. It also skips level edges, which
            // would divide by zero below.
            if ((a.y <= sy) == (b.y <= sy)) continue;  // the edge does not cross this row
            crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // A closed outline crosses a line an even number of times, so sorted crossings pair up as
        // enter and leave. Crossings at 2.5 and 5.5 fill pixels 2, 3 and 4; the half-open test
        // keeps adjoining spans from sharing a pixel.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = 0; x < width_; ++x)
                if (x + 0.5 >= crossings[i] && x + 0.5 < crossings[i + 1]) put(x, y, colour);
    }
}

}  // namespace raster
