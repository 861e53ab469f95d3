// shape.cpp - shared drawing code, outside the plug-in boundary: the inside tests of the shapes.
#include "raster/shape.h"

#include <cmath>

namespace raster {

// Builds circles, diamonds and triangles as a bounding box plus a test that keeps its own copies
// of the numbers, so a shape stays valid after its maker returns.
Shape Circle(double cx, double cy, double radius) {
    const double reach = std::fabs(radius);
    return Shape{cx - reach, cy - reach, cx + reach, cy + reach, [=](double x, double y) {
                     const double dx = x - cx, dy = y - cy;
                     return dx * dx + dy * dy <= radius * radius;
                 }};
}

Shape Diamond(double cx, double cy, double radius) {
    return Shape{cx - radius, cy - radius, cx + radius, cy + radius, [=](double x, double y) {
                     return std::fabs(x - cx) + std::fabs(y - cy) <= radius;
                 }};
}

Shape Triangle(double cx, double cy, double radius) {
    // For radius 10 around 0, the apex is at -10, the base at 5 and half the base is about 8.66,
    // which makes the sides equal.
    const double base = cy + radius / 2, apex = cy - radius, half = radius * std::sqrt(3.0) / 2;
    return Shape{cx - radius, cy - radius, cx + radius, cy + radius, [=](double x, double y) {
                     if (y < apex || y > base) return false;
                     // The allowed half width grows evenly from 0 at the apex to half at the base;
                     // midway down it is half / 2.
                     return std::fabs(x - cx) <= half * (y - apex) / (base - apex);
                 }};
}

}  // namespace raster
