// raster_canvas_test.cpp - test side: the shared drawing code's rounding mix, RGBA canvas and
// shapes (raster/), as the TGA and PPM makers and the host's menus rely on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/canvas.h"
#include "raster/colour.h"
#include "raster/shape.h"

namespace raster {

std::ostream& operator<<(std::ostream& os, const Colour& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace {

// The mix is the rounding the TGA maker first did in floating point: under + (over - under) *
// amount / full, rounded to the nearest with halves up (the value is never negative). For
// 255ths it is also the integer blend the menus and the face maker always used.
TEST(RasterMix, IsTheNearestValueWithHalvesUp) {
    for (unsigned full : {1u, 16u, 255u})
        for (int under = 0; under < 256; ++under)
            for (int over = 0; over < 256; over += (full == 255 ? 1 : 5))
                for (unsigned amount = 0; amount <= full; ++amount) {
                    const double exact = under + (over - under) * (double(amount) / full);
                    const long want = std::lround(exact);
                    ASSERT_EQ(Mix(uint8_t(under), uint8_t(over), amount, full), want)
                        << under << " to " << over << " by " << amount << "/" << full;
                    if (full == 255) {
                        ASSERT_EQ(Mix(uint8_t(under), uint8_t(over), amount, full),
                                  (under * (255 - amount) + over * amount + 127) / 255);
                    }
                }
}

TEST(RasterCanvas, StartsOpaqueBlackAndClipsRectangles) {
    Canvas c(4, 3);
    EXPECT_EQ(c.rgba().size(), 4u * 3 * 4);
    EXPECT_EQ(c.pixel(3, 2), (Colour{0, 0, 0, 255}));
    c.rect(2, 1, 100, 100, Colour{9, 8, 7, 6});
    c.rect(-5, -5, 6, 6, Colour{1, 2, 3, 4});
    c.rect(std::numeric_limits<int>::max() - 1, 0, 10, 10, Colour{5, 5, 5, 5});  // off the side
    EXPECT_EQ(c.pixel(0, 0), (Colour{1, 2, 3, 4}));
    EXPECT_EQ(c.pixel(1, 0), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(c.pixel(2, 1), (Colour{9, 8, 7, 6}));
    EXPECT_EQ(c.pixel(3, 2), (Colour{9, 8, 7, 6}));
    EXPECT_EQ(c.pixel(1, 1), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(c.pixel(3, 0), (Colour{0, 0, 0, 255}));
}

TEST(RasterCanvas, BlendMovesEveryChannelAndFullCoverageTakesTheColour) {
    Canvas c(3, 1);
    c.fill(Colour{100, 100, 100, 100});
    c.blend(0, 0, Colour{200, 0, 255, 0}, 255, 255);
    c.blend(1, 0, Colour{200, 0, 255, 0}, 8, 16);
    c.blend(2, 0, Colour{200, 0, 255, 0}, 0, 16);
    c.blend(3, 0, Colour{1, 1, 1, 1}, 16, 16);  // outside: nothing, no fault
    c.blend(-1, 0, Colour{1, 1, 1, 1}, 16, 16);
    EXPECT_EQ(c.pixel(0, 0), (Colour{200, 0, 255, 0}));
    EXPECT_EQ(c.pixel(1, 0), (Colour{150, 50, 178, 50}));  // 177.5 rounds up
    EXPECT_EQ(c.pixel(2, 0), (Colour{100, 100, 100, 100}));
}

TEST(RasterCanvas, MaskIsBlendedWhereItLiesAndClipped) {
    Canvas c(3, 3);
    const Mask m{2, 2, {255, 0, 128, 64}};
    c.blend(m, 1, 1, Colour{255, 255, 255});
    c.blend(m, -1, -1, Colour{0, 255, 0});  // only its bottom-right value lands, at 0, 0
    EXPECT_EQ(c.pixel(1, 1), (Colour{255, 255, 255, 255}));
    EXPECT_EQ(c.pixel(2, 1), (Colour{0, 0, 0, 255}));
    EXPECT_EQ(c.pixel(1, 2), (Colour{128, 128, 128, 255}));
    EXPECT_EQ(c.pixel(2, 2), (Colour{64, 64, 64, 255}));
    EXPECT_EQ(c.pixel(0, 0), (Colour{0, 64, 0, 255}));
    EXPECT_EQ(c.pixel(0, 1), (Colour{0, 0, 0, 255}));
}

// A shape covering x < 2.3 over pixels 0 to 3 of a row, sampled in various numbers: of pixel 2,
// no centre, half of a 2 x 2 grid and a quarter of a 4 x 4 grid fall inside.
TEST(RasterCanvas, ShapeCoverageCountsSamplesInsideEachPixel) {
    const struct {
        int samples;
        uint8_t second;
    } kCases[] = {{1, 0}, {2, 128}, {4, 64}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.samples);
        Canvas c(4, 1);
        c.paint(Shape{0, 0, 4, 1, [](double x, double) { return x < 2.3; }}, k.samples,
                Colour{255, 255, 255});
        EXPECT_EQ(c.pixel(1, 0).r, 255);
        EXPECT_EQ(c.pixel(2, 0).r, k.second);
        EXPECT_EQ(c.pixel(3, 0).r, 0);
    }
}

TEST(RasterCanvas, OnlyTheShapesBoxIsVisited) {
    Canvas c(8, 8);
    int calls = 0;
    c.paint(Shape{2.5, 3, 4, 4.5,
                  [&](double, double) {
                      ++calls;
                      return true;
                  }},
            1, Colour{255, 0, 0});
    // Columns 2 to 4 and rows 3 to 5: the pixels that the box's floor and ceiling reach.
    EXPECT_EQ(calls, 9);
    EXPECT_EQ(c.pixel(2, 3).r, 255);
    EXPECT_EQ(c.pixel(4, 5).r, 255);
    EXPECT_EQ(c.pixel(1, 3).r, 0);
    EXPECT_EQ(c.pixel(5, 5).r, 0);
}

TEST(RasterCanvas, BoxesFarOffOrNotANumberAreSafe) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Canvas c(4, 4);
    c.paint(Circle(1e300, 1e300, 5), 4, Colour{255, 0, 0});
    c.paint(Circle(nan, 2, 1), 4, Colour{255, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(c.pixel(x, y).r, 0) << x << "," << y;
    c.paint(Circle(2, 2, inf), 1, Colour{0, 255, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(c.pixel(x, y).g, 255) << x << "," << y;
}

// Shapes at pixel centres (one sample): which pixels of a 9 x 9 canvas each covers.
TEST(RasterShapes, CoverThePixelCentresInsideThem) {
    const struct {
        const char* name;
        Shape shape;
        std::vector<std::pair<int, int>> in, out;
    } kCases[] = {
        // Centre (4.5, 4.5), radius 2: (4, 2) lies on the rim, (6, 6) is 2.83 away.
        {"circle", Circle(4.5, 4.5, 2), {{4, 4}, {4, 2}, {2, 4}}, {{4, 1}, {6, 6}}},
        {"circle of negative radius", Circle(4.5, 4.5, -2), {{4, 4}, {4, 2}}, {{4, 1}, {6, 6}}},
        {"diamond", Diamond(4.5, 4.5, 2), {{4, 4}, {4, 2}, {5, 3}}, {{6, 6}, {6, 3}}},
        // Apex at y = 2.5, base at 5.5: narrow at the top, wide at the bottom.
        {"triangle",
         Triangle(4.5, 4.5, 2),
         {{4, 2}, {4, 5}, {3, 5}, {5, 5}},
         {{3, 2}, {4, 6}, {4, 1}}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        Canvas c(9, 9);
        c.paint(k.shape, 1, Colour{255, 255, 255});
        for (auto [x, y] : k.in) EXPECT_EQ(c.pixel(x, y).r, 255) << x << "," << y;
        for (auto [x, y] : k.out) EXPECT_EQ(c.pixel(x, y).r, 0) << x << "," << y;
    }
}

TEST(RasterCanvas, GradientCountsFromItsFirstRowEvenOffTheCanvas) {
    Canvas c(1, 4);
    c.gradient(-2, 3, Colour{0, 0, 0, 255}, Colour{250, 100, 50, 255});
    // Row y has the share (y + 2) / 5.
    EXPECT_EQ(c.pixel(0, 0), (Colour{100, 40, 20, 255}));
    EXPECT_EQ(c.pixel(0, 3), (Colour{250, 100, 50, 255}));
    Canvas flat(1, 2);
    flat.gradient(1, 1, Colour{7, 7, 7, 255}, Colour{9, 9, 9, 255});
    EXPECT_EQ(flat.pixel(0, 1), (Colour{7, 7, 7, 255}));
    EXPECT_EQ(flat.pixel(0, 0), (Colour{0, 0, 0, 255}));
}

TEST(RasterCanvas, PolygonFillsByTheEvenOddRule) {
    // A five-pointed star drawn in one stroke: its points are covered once, the pentagon in its
    // middle twice, and so left out.
    std::vector<Point> star;
    for (int k = 0; k < 5; ++k) {
        const double a = (-90 + 144 * k) * M_PI / 180;
        star.push_back(Point{50 + 40 * std::cos(a), 50 + 40 * std::sin(a)});
    }
    Canvas c(100, 100);
    c.polygon(star, Colour{255, 255, 255});
    EXPECT_EQ(c.pixel(50, 20).r, 255);  // the top point
    EXPECT_EQ(c.pixel(50, 50).r, 0);    // the middle
    EXPECT_EQ(c.pixel(5, 5).r, 0);      // outside
    Canvas line(4, 4);
    line.polygon({{0, 0}, {4, 4}}, Colour{255, 255, 255});  // two points: nothing to fill
    EXPECT_EQ(line.pixel(1, 1).r, 0);
}

}  // namespace
}  // namespace raster
