// shape.h - shared drawing code, outside the plug-in boundary: filled shapes given as a test of
// whether a point lies inside, within a box that holds all of the shape.
//
// Points are in pixels from the canvas's top-left corner; pixel (x, y) spans x to x + 1.
#pragma once

#include <functional>

namespace raster {

struct Point {
    double x = 0, y = 0;
};

struct Shape {
    double left = 0, top = 0, right = 0, bottom = 0;  // no point outside is inside
    std::function<bool(double x, double y)> inside;
};

// The points no farther than the radius from the centre (the radius's sign does not matter).
Shape Circle(double cx, double cy, double radius);
// The points whose distances from the centre across and down add up to no more than radius.
Shape Diamond(double cx, double cy, double radius);
// Point up, its apex radius above the centre and its base radius / 2 below: inscribed in the
// circle of that radius.
Shape Triangle(double cx, double cy, double radius);

}  // namespace raster
