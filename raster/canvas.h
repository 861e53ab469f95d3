// canvas.h - shared drawing code, outside the plug-in boundary (the build-time tools): an RGBA
// picture held top row first, and the painting the tools' sources ask for.
//
// Every operation clips to the canvas, so any coordinates are safe. A blend moves all four
// channels toward the colour by its coverage (raster::Mix); a fully covered pixel takes the
// colour exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/colour.h"
#include "raster/mask.h"
#include "raster/shape.h"

namespace raster {

class Canvas {
  public:
    Canvas() = default;  // 0 x 0: nothing to draw on yet
    // Opaque black.
    Canvas(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel's R, G, B and A bytes (x, y within the canvas).
    uint8_t* at(int x, int y) { return rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4; }
    const uint8_t* at(int x, int y) const {
        return rgba_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
    }
    Colour pixel(int x, int y) const;
    // width x height x 4 bytes, R, G, B, A, rows top first.
    const std::vector<uint8_t>& rgba() const { return rgba_; }

    void fill(Colour colour);
    void rect(int x, int y, int w, int h, Colour colour);
    // Rows y0 to y1 (inclusive) from top to bottom colour, mixed linearly row by row.
    void gradient(int y0, int y1, Colour top, Colour bottom);
    // One pixel moved toward colour by amount / full.
    void blend(int x, int y, Colour colour, unsigned amount, unsigned full);
    // Colour laid on with the mask's coverage, the mask's top left at x, y.
    void blend(const Mask& mask, int x, int y, Colour colour);
    // The shape laid on with its coverage of each pixel, estimated from samples x samples
    // points spread evenly over the pixel (1: its centre alone, hard edges).
    void paint(const Shape& shape, int samples, Colour colour);
    // Pixels whose centre lies inside the polygon (even-odd rule).
    void polygon(const std::vector<Point>& points, Colour colour);

  private:
    void put(int x, int y, Colour colour);
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
};

}  // namespace raster
