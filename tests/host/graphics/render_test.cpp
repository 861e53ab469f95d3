// render_test.cpp - test side: frames really rendered by Mesa and read back into the screen.
//
// The spine clears to (0.25, 0.5, 0.75) every tick. The colour must show in the screen bitmap
// and in the PNG, quantised to RGB565 at depth 16 and exact at depth 32, on every screen size,
// and a session must give everything back at the end.
#include <cstdlib>

#include "host/presenters/png_writer.h"
#include "host_test_util.h"

namespace {

using hosttest::Open;
using hosttest::Quiet;
using hosttest::Spine;

struct Rgb {
    int r, g, b;
};

Rgb Pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Near(Rgb p, Rgb q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

// An 8-bit value that came from n bits: its low bits repeat its high ones.
bool Expanded(int v, int bits) {
    int q = v >> (8 - bits);
    return v == ((q << (8 - bits)) | (q >> (2 * bits - 8)));
}

struct Case {
    int width, height, depth;
};

class SpineOnMesa : public ::testing::TestWithParam<Case> {};

TEST_P(SpineOnMesa, TheClearedColourShowsOnTheScreenAndInThePng) {
    const Case c = GetParam();
    host::RunPlan plan;
    plan.device.width = c.width;
    plan.device.height = c.height;
    plan.device.depth = c.depth;
    auto s = Open(Spine(), Quiet(), plan);
    ASSERT_TRUE(s);
    // The screen starts black; the first frame is drawn at start-up.
    auto before = s->screenRGB888();
    EXPECT_EQ(Pixel(before, c.width, 0, 0).r, 0);
    s->start();
    EXPECT_EQ(s->framesSwapped(), 1u);
    EXPECT_EQ(s->runFrames(2), 2u);

    host::ScreenView view = s->screen();
    EXPECT_EQ(view.width, c.width);
    EXPECT_EQ(view.height, c.height);
    EXPECT_EQ(view.depth, c.depth);
    auto rgb = s->screenRGB888();
    ASSERT_EQ(rgb.size(), static_cast<size_t>(c.width) * c.height * 3);
    const Rgb expected{64, 128, 191};
    for (auto [x, y] : {std::pair{0, 0},
                        {c.width - 1, 0},
                        {0, c.height - 1},
                        {c.width / 2, c.height / 2},
                        {c.width - 1, c.height - 1}}) {
        Rgb p = Pixel(rgb, c.width, x, y);
        if (c.depth == 32) {
            EXPECT_TRUE(Near(p, expected, 1))
                << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
        } else {
            EXPECT_TRUE(Near(p, expected, 4))
                << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
            EXPECT_TRUE(Expanded(p.r, 5) && Expanded(p.g, 6) && Expanded(p.b, 5))
                << p.r << " " << p.g << " " << p.b << " is no RGB565 colour";
        }
    }

    hosttest::TempDir dir;
    std::string path = dir / "sub/frame.png", error;
    ASSERT_TRUE(host::WritePng(path, s->screen(), 1, &error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(host::ReadPng(path, &w, &h, &png));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(png, rgb);

    s->stop();
    for (const auto& item : s->held()) ADD_FAILURE() << host::Describe(item);
}

INSTANTIATE_TEST_SUITE_P(Screens, SpineOnMesa,
                         ::testing::Values(Case{176, 220, 16}, Case{176, 220, 32},
                                           Case{240, 240, 16}, Case{33, 17, 32}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" +
                                    std::to_string(test.param.height) + "_" +
                                    std::to_string(test.param.depth);
                         });

TEST(SpineOnMesaDepth, DepthSixteenAndThirtyTwoGiveDifferentPixels) {
    std::vector<uint8_t> frames[2];
    int depths[2] = {16, 32};
    for (int i = 0; i < 2; ++i) {
        host::RunPlan plan;
        plan.device.depth = depths[i];
        auto s = Open(Spine(), Quiet(), plan);
        ASSERT_TRUE(s);
        s->start();
        frames[i] = s->screenRGB888();
    }
    // 0.25 is 64 in 8 bits but 8/31 in 5 bits, which comes back as 66.
    EXPECT_NE(frames[0], frames[1]);
    EXPECT_EQ(frames[0][0] & 0x07, frames[0][0] >> 5);
}

TEST(SpineOnMesaScale, PngScaleRepeatsEachPixel) {
    host::RunPlan plan;
    plan.device.width = 5;
    plan.device.height = 3;
    auto s = Open(Spine(), Quiet(), plan);
    ASSERT_TRUE(s);
    s->start();
    hosttest::TempDir dir;
    std::string error;
    ASSERT_TRUE(host::WritePng(dir / "x3.png", s->screen(), 3, &error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> png;
    ASSERT_TRUE(host::ReadPng(dir / "x3.png", &w, &h, &png));
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 9);
    EXPECT_FALSE(host::WritePng(dir / "bad.png", s->screen(), 0, &error));
    EXPECT_NE(error.find("scale"), std::string::npos);
}

// Two applets at once in one process: each frame must land on its own screen, though Mesa has
// one current context per thread and the module's globals are shared.
TEST(SpineOnMesaTwice, TwoSessionsInterleavedKeepTheirOwnSurfaces) {
    host::RunPlan b_plan;
    b_plan.device.width = 64;
    b_plan.device.height = 48;
    b_plan.device.depth = 32;
    auto a = Open(Spine());
    auto b = Open(Spine(), Quiet(), b_plan);
    ASSERT_TRUE(a && b);
    a->start();
    b->start();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a->runFrames(1), 1u);
        EXPECT_EQ(b->runFrames(2), 2u);
    }
    EXPECT_EQ(a->framesSwapped(), 4u);
    EXPECT_EQ(b->framesSwapped(), 7u);
    auto ra = a->screenRGB888(), rb = b->screenRGB888();
    EXPECT_TRUE(Near(Pixel(ra, 176, 175, 219), Rgb{64, 128, 191}, 4));
    EXPECT_TRUE(Near(Pixel(rb, 64, 63, 47), Rgb{64, 128, 191}, 1));
    b->stop();
    EXPECT_EQ(a->runFrames(2), 2u);  // a's module and context survive b's end
    a->stop();
    for (const auto& item : a->held()) ADD_FAILURE() << "a: " << host::Describe(item);
    for (const auto& item : b->held()) ADD_FAILURE() << "b: " << host::Describe(item);
}

}  // namespace
