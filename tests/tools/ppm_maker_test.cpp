// ppm_maker_test.cpp - test side: the face maker (tools/ppm_maker): the source language, its
// painting to the pixel, the text drawn by FreeType the right way up, and the PPM it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "face_script.h"
#include "ppm_writer.h"
#include "text_renderer.h"

namespace raster {

// Found by argument-dependent lookup when a comparison of colours fails.
std::ostream& operator<<(std::ostream& os, const Colour& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

}  // namespace raster

namespace ppm_maker {
namespace {

Rgb Px(const FaceScript& s, int x, int y) { return s.canvas()->pixel(x, y); }

FaceScript Paint(const std::string& source, TextRenderer* text = nullptr) {
    FaceScript script(text);
    EXPECT_TRUE(script.runText(source, "test.face")) << script.error();
    return script;
}

TEST(PpmMaker, FillRectAndNamedColours) {
    FaceScript s = Paint(
        "# a comment line\n"
        "size 8 4   # the canvas\n"
        "colour sea #102030\n"
        "fill sea\n"
        "rect 6 2 10 10 #FF0000\n");  // clipped at the right and bottom
    ASSERT_NE(s.canvas(), nullptr);
    EXPECT_EQ(s.canvas()->width(), 8);
    EXPECT_EQ(s.canvas()->height(), 4);
    EXPECT_EQ(Px(s, 0, 0), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(Px(s, 5, 3), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(Px(s, 6, 2), (Rgb{255, 0, 0}));
    EXPECT_EQ(Px(s, 7, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(Px(s, 6, 1), (Rgb{0x10, 0x20, 0x30}));
}

TEST(PpmMaker, GradientRunsFromTheFirstRowToTheLast) {
    FaceScript s = Paint("size 2 5\nfill #000000\ngradient 1 3 #000000 #C8FF64\n");
    EXPECT_EQ(Px(s, 0, 0), (Rgb{0, 0, 0}));  // outside the rows
    EXPECT_EQ(Px(s, 1, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(Px(s, 1, 2), (Rgb{100, 128, 50}));  // halfway, rounded
    EXPECT_EQ(Px(s, 0, 3), (Rgb{200, 255, 100}));
    EXPECT_EQ(Px(s, 0, 4), (Rgb{0, 0, 0}));
}

TEST(PpmMaker, PolygonAndDiscCoverPixelCentres) {
    // A triangle with its right angle at the top left: pixel (x, y) is inside when its centre
    // (x + 0.5, y + 0.5) lies left of the diagonal x + y = 8.
    FaceScript s = Paint("size 8 8\nfill #000000\npolygon #FFFFFF 0,0 8,0 0,8\n");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Px(s, x, y).r, (x + y + 1 < 8) ? 255 : 0) << x << "," << y;
    FaceScript d = Paint("size 9 9\nfill #000000\ndisc 4.5 4.5 2 #00FF00\n");
    EXPECT_EQ(Px(d, 4, 4).g, 255);
    EXPECT_EQ(Px(d, 4, 2).g, 255);  // its centre (4.5, 2.5) is 2.0 away: on the rim, inside
    EXPECT_EQ(Px(d, 4, 1).g, 0);
    EXPECT_EQ(Px(d, 6, 6).g, 0);  // (6.5, 6.5) is 2.83 away
}

TEST(PpmMaker, IncludeReadsBesideTheSource) {
    const auto dir = std::filesystem::path(::testing::TempDir()) /
                     ("ppm_maker_include_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shared.inc") << "size 2 2\ncolour grass #30A040\n";
    std::ofstream(dir / "face.face") << "include shared.inc\nfill grass\n";
    FaceScript s(nullptr);
    ASSERT_TRUE(s.runFile((dir / "face.face").string())) << s.error();
    EXPECT_EQ(Px(s, 1, 1), (Rgb{0x30, 0xA0, 0x40}));
    std::filesystem::remove_all(dir);
}

TEST(PpmMaker, MistakesNameTheirLine) {
    const struct {
        std::string source, error;
    } kCases[] = {
        {"fill #000000\n", "test.face:1: fill before the size"},
        {"size 4 4\nsize 4 4\n", "test.face:2: the size is given twice"},
        {"size 0 4\n", "test.face:1: size takes a width and a height from 1 to 4096"},
        {"size 4 4\nfill nosuch\n", "test.face:2: fill takes a colour"},
        {"size 4 4\nfill #12345\n", "test.face:2: fill takes a colour"},
        {"size 4 4\n\n\npaint #000000\n", "test.face:4: unknown command paint"},
        {"size 4 4\ntext 1 1 8 #FFFFFF \"open\n", "test.face:2: a text without its closing quote"},
        {"size 4 4\npolygon #FFFFFF 0,0 1,1 2\n", "test.face:2: bad point 2"},
        {"size 4 4\ngradient 3 1 #000000 #FFFFFF\n",
         "test.face:2: gradient takes rows Y0 <= Y1 and two colours"},
        {"size 4 4\ntext 1 1 8 #FFFFFF \"T\"\n", "test.face:2: text needs a font (--font)"},
        {"size 4 4\ninclude missing.inc\n", "missing.inc: cannot read the file"},
    };
    for (const auto& c : kCases) {
        FaceScript s(nullptr);
        EXPECT_FALSE(s.runText(c.source, "test.face")) << c.source;
        EXPECT_EQ(s.error(), c.error) << c.source;
    }
}

TEST(PpmMaker, TurningAMaskClockwise) {
    // 3 wide, 2 high:  1 2 3 / 4 5 6  turned clockwise is 2 wide, 3 high:  4 1 / 5 2 / 6 3.
    Mask m{3, 2, {1, 2, 3, 4, 5, 6}};
    Mask once = TurnClockwise(m, 1);
    EXPECT_EQ(once.width, 2);
    EXPECT_EQ(once.height, 3);
    EXPECT_EQ(once.alpha, (std::vector<uint8_t>{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(TurnClockwise(m, 2).alpha, (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(TurnClockwise(m, 4).alpha, m.alpha);
    EXPECT_EQ(TurnClockwise(m, -1).alpha, TurnClockwise(m, 3).alpha);
}

// Ink of a mask in its top and bottom halves, and its left and right halves.
struct Ink {
    long top = 0, bottom = 0, left = 0, right = 0;
};
Ink InkOf(const Mask& m) {
    Ink ink;
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            (y < m.height / 2 ? ink.top : ink.bottom) += m.at(x, y);
            (x < m.width / 2 ? ink.left : ink.right) += m.at(x, y);
        }
    return ink;
}

TEST(PpmMaker, TextIsUprightAndReadsLeftToRight) {
    TextRenderer text(PPM_MAKER_FONT);
    ASSERT_EQ(text.error(), "");
    // "L": its stroke stands on the left, its foot at the bottom.
    Mask l = text.render("L", 40, 0);
    ASSERT_GT(l.width, 0);
    Ink ink = InkOf(l);
    EXPECT_GT(ink.left, 2 * ink.right);
    EXPECT_GT(ink.bottom, ink.top);
    // Turned twice the foot is on top and the stroke on the right.
    Ink half = InkOf(text.render("L", 40, 2));
    EXPECT_GT(half.right, 2 * half.left);
    EXPECT_GT(half.top, half.bottom);
    // "T.": the dot comes after the T, on the right, low.
    Mask t = text.render("T.", 40, 0);
    EXPECT_GT(t.width, l.width);
    Ink tink = InkOf(t);
    EXPECT_GT(tink.left, tink.right);
    EXPECT_GT(tink.top, tink.bottom);
    EXPECT_TRUE(text.render(" ", 40, 0).alpha.empty());  // no ink, no mask
}

TEST(PpmMaker, TextIsCentredWithItsOutline) {
    TextRenderer text(PPM_MAKER_FONT);
    ASSERT_EQ(text.error(), "");
    FaceScript s =
        Paint("size 64 64\nfill #000080\ntext 32 32 32 #FFFFFF \"I\" outline #FF0000\n", &text);
    // The I's stem covers the centre; left and right of it the red rim, then the background.
    EXPECT_EQ(Px(s, 32, 32), (Rgb{255, 255, 255}));
    int firstWhite = 0;
    while (firstWhite < 64 && Px(s, firstWhite, 32).g < 200) ++firstWhite;
    ASSERT_LT(firstWhite, 32);
    EXPECT_GT(Px(s, firstWhite - 1, 32).r, 100);
    EXPECT_LT(Px(s, firstWhite - 1, 32).g, 100);
    EXPECT_EQ(Px(s, 2, 32), (Rgb{0, 0, 0x80}));
    // Centred: as much background on the left of the I as on its right.
    int lastWhite = 63;
    while (lastWhite > 0 && Px(s, lastWhite, 32).g < 200) --lastWhite;
    EXPECT_LE(std::abs((firstWhite + lastWhite) - 63), 2);
}

TEST(PpmMaker, MissingFontIsReported) {
    TextRenderer text("/nonexistent/font.ttf");
    EXPECT_EQ(text.error(), "cannot load the font /nonexistent/font.ttf");
}

TEST(PpmMaker, EncodesRawPpm) {
    Canvas c(2, 1);
    c.rect(0, 0, 1, 1, {1, 2, 3});
    c.rect(1, 0, 1, 1, {4, 5, 6});
    const auto bytes = EncodePpm(c);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("P6\n2 1\n255\n\1\2\3\4\5\6"));
}

}  // namespace
}  // namespace ppm_maker
