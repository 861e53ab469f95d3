// canvas.cpp - build-time tool: painting an RGB canvas and encoding it as a raw PPM.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace ppm_maker {

// Paints shapes into one array of RGB bytes and puts a PPM header in front of it. The canvas
// starts black, and each operation paints over what is there, so the order of calls decides what
// stays visible. Solid shapes go through put(), which drops pixels outside the canvas; blend()
// needs the old pixel and so does its own clipping.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), rgb_(static_cast<size_t>(width) * height * 3, 0) {}

// Does not check its range: x and y have to lie on the canvas.
Rgb Canvas::at(int x, int y) const {
    const uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

void Canvas::put(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &rgb_[(static_cast<size_t>(y) * width_ + x) * 3];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Canvas::fill(Rgb colour) { rect(0, 0, width_, height_, colour); }

void Canvas::gradient(int y0, int y1, Rgb top, Rgb bottom) {
    auto mix = [](uint8_t a, uint8_t b, double t) {
        return static_cast<uint8_t>(std::lround(a + (b - a) * t));
    };
    for (int y = y0; y <= y1; ++y) {
        // A single row takes the top colour and avoids a division by zero. With rows 0 to 4, row 1
        // has t = 0.25, so a channel going from 0 to 100 gets 25.
        double t = y1 == y0 ? 0.0 : static_cast<double>(y - y0) / (y1 - y0);
        Rgb c{mix(top.r, bottom.r, t), mix(top.g, bottom.g, t), mix(top.b, bottom.b, t)};
        for (int x = 0; x < width_; ++x) put(x, y, c);
    }
}

void Canvas::rect(int x, int y, int w, int h, Rgb colour) {
    // The bounds are clipped before the loop: x = -2 with w = 5 paints columns 0 to 2. A negative
    // size paints nothing.
    for (int row = std::max(y, 0); row < std::min(y + h, height_); ++row)
        for (int col = std::max(x, 0); col < std::min(x + w, width_); ++col) put(col, row, colour);
}

void Canvas::disc(double cx, double cy, double radius, Rgb colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius) put(x, y, colour);
        }
}

void Canvas::polygon(const std::vector<Point>& points, Rgb colour) {
    const size_t n = points.size();
    if (n < 3) return;
    std::vector<double> crossings;
    for (int y = 0; y < height_; ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % n];
            // An end exactly on sy counts as above it, so a corner shared by two edges is not
            // counted wrongly, and a level edge is skipped before the division by b.y - a.y. A
            // closed outline thus gives an even number of crossings.
            if ((a.y <= sy) == (b.y <= sy)) continue;  // the edge does not cross this row
            crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair up as entry and exit. With a span from 3.75 to 8, the centres 4.5
        // to 7.5 are inside, so pixels 4 to 7 are painted.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = 0; x < width_; ++x)
                if (x + 0.5 >= crossings[i] && x + 0.5 < crossings[i + 1]) put(x, y, colour);
    }
}

void Canvas::blend(const Mask& mask, int x, int y, Rgb colour) {
    for (int my = 0; my < mask.height; ++my)
        for (int mx = 0; mx < mask.width; ++mx) {
            const int cx = x + mx, cy = y + my;
            if (cx < 0 || cy < 0 || cx >= width_ || cy >= height_) continue;
            const int a = mask.at(mx, my);
            if (a == 0) continue;
            uint8_t* p = &rgb_[(static_cast<size_t>(cy) * width_ + cx) * 3];
            const uint8_t c[3] = {colour.r, colour.g, colour.b};
            // Adding 127 rounds to the nearest value: 100 under 200 at coverage 128 gives (12700 +
            // 25600 + 127) / 255 = 150. Full coverage gives exactly the new colour.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>((p[k] * (255 - a) + c[k] * a + 127) / 255);
        }
}

std::vector<uint8_t> EncodePpm(const Canvas& canvas) {
    std::string header =
        "P6\n" + std::to_string(canvas.width()) + " " + std::to_string(canvas.height()) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), canvas.bytes().begin(), canvas.bytes().end());
    return out;
}

}  // namespace ppm_maker
