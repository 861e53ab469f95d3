// canvas.h - build-time tool (outside the plug-in boundary): the RGB picture that a face
// source paints, and its raw PPM encoding.
//
// Rows are held top row first, as a raw PPM stores them and as the skybox hands them to GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ppm_maker {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

struct Point {
    double x = 0, y = 0;
};

// Coverage values 0..255 over a rectangle, for blending a shape (text) onto a canvas.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;  // width x height, rows top first
    uint8_t at(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
};

class Canvas {
  public:
    Canvas(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;
    const std::vector<uint8_t>& bytes() const { return rgb_; }

    // Every drawing operation clips to the canvas.
    void fill(Rgb colour);
    // Rows y0 to y1 (inclusive) from top to bottom colour, blended linearly row by row.
    void gradient(int y0, int y1, Rgb top, Rgb bottom);
    void rect(int x, int y, int w, int h, Rgb colour);
    // Pixels whose centre lies within the radius.
    void disc(double cx, double cy, double radius, Rgb colour);
    // Pixels whose centre lies inside the polygon (even-odd rule).
    void polygon(const std::vector<Point>& points, Rgb colour);
    // Blend colour onto the canvas with the mask's coverage, mask's top left at x, y.
    void blend(const Mask& mask, int x, int y, Rgb colour);

  private:
    void put(int x, int y, Rgb colour);
    int width_, height_;
    std::vector<uint8_t> rgb_;
};

// "P6\n<w> <h>\n255\n" and the pixels: the raw form that the skybox's reader takes.
std::vector<uint8_t> EncodePpm(const Canvas& canvas);

}  // namespace ppm_maker
