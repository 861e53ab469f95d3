// reference_pixels_test.cpp - host side (perf tests): velkar and the direct reference put the
// same picture on the screen.
//
// Each applet runs a few frames in a host session on Mesa; then its reference scene runs as
// many frames on a reference surface of the same size and depth, with the read the host makes
// at a swap and the rows turned top-down. The 16-bit screen bitmap and the reference's screen
// buffer must be the same, pixel for pixel: the benchmark compares like with like, and the
// host's swap (read in the surface's own format, rows turned the right way up) loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/reference_run.h"
#include "host/session/app_folder.h"
#include "host/session/session.h"

namespace {

using velkar::bench::ReferenceRun;
using velkar::bench::SceneOf;

struct PixelCase {
    const char* app;
    const char* dir;
    int width;
    int height;
    int depth;  // 16: RGB565 words; 32: 0x00RRGGBB words
    // The skybox's camera is worked out in 16.16 by the applet and exactly by the reference: the
    // applet's box is 0.9999 the size, which moves a few pixels along texture edges (more of them
    // show at 8 bits a channel).
    double differingPercent;
};

std::ostream& operator<<(std::ostream& out, const PixelCase& c) {
    return out << c.app << " " << c.width << "x" << c.height << "x" << c.depth;
}

// One pixel of the screen bitmap against the reference's buffer, which holds RGB565 words for a
// 16-bit screen, and B, G, R, A bytes for a 32-bit one (the screen's word has no alpha).
bool SamePixel(const uint8_t* screen, const uint8_t* reference, int depth) {
    if (depth == 16) return std::memcmp(screen, reference, 2) == 0;
    uint32_t word, bgra;
    std::memcpy(&word, screen, 4);
    std::memcpy(&bgra, reference, 4);
    return word == (bgra & 0x00FFFFFFu);
}

class ReferencePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ReferencePixels, ScreenMatchesTheReferenceAfterSomeFrames) {
    const PixelCase& c = GetParam();
    constexpr uint64_t kFrames = 7;
    const size_t bytesPerPixel = c.depth / 8;
    const size_t pixels = static_cast<size_t>(c.width) * static_cast<size_t>(c.height);
    std::string error;
    auto app = host::LoadAppFolder(c.dir, &error);
    ASSERT_TRUE(app) << error;

    std::vector<uint8_t> screen;
    {
        host::RunPlan plan;
        host::RunHandles options;
        plan.device.width = c.width;
        plan.device.height = c.height;
        plan.device.depth = c.depth;
        options.log = nullptr;
        plan.app = *app;
        auto s = host::Session::Open(plan, options, &error);
        ASSERT_TRUE(s) << error;
        s->start();
        if (s->framesSwapped() == 0) s->tap(KeySelect);  // the triangle's menu item
        ASSERT_EQ(s->framesSwapped(), 1u);
        ASSERT_EQ(s->runFrames(kFrames - 1), kFrames - 1);
        host::ScreenView view = s->screen();
        ASSERT_EQ(view.depth, c.depth);
        const auto* bytes = static_cast<const uint8_t*>(view.pixels);
        screen.assign(bytes, bytes + pixels * bytesPerPixel);
        s->stop();
    }

    ReferenceRun reference;
    ASSERT_TRUE(reference.start(SceneOf(app->name), app->dir, c.width, c.height, c.depth, &error))
        << error;
    reference.frames(kFrames - 1);
    std::vector<uint8_t> expected = reference.screen();
    reference.stop();

    ASSERT_EQ(expected.size(), screen.size());
    size_t differing = 0, first = pixels, lit = 0;
    for (size_t p = 0; p < pixels; ++p) {
        const uint8_t* mine = &screen[p * bytesPerPixel];
        lit += std::any_of(mine, mine + bytesPerPixel, [](uint8_t b) { return b != 0; });
        if (SamePixel(mine, &expected[p * bytesPerPixel], c.depth)) continue;
        if (!differing) first = p;
        ++differing;
    }
    EXPECT_LE(differing,
              static_cast<size_t>(static_cast<double>(pixels) * c.differingPercent / 100))
        << differing << " of " << pixels << " pixels differ, the first at x " << first % c.width
        << ", y " << first / c.width;
    // Not an empty picture on both sides: the scene is there.
    EXPECT_GT(lit, pixels / 50) << "less than 2% of the screen is lit";
}

INSTANTIATE_TEST_SUITE_P(
    EveryApplet, ReferencePixels,
    ::testing::Values(PixelCase{"velkar_01", VELKAR_01_APP_DIR, 176, 220, 16, 0},
                      PixelCase{"velkar_02", VELKAR_02_APP_DIR, 176, 220, 16, 0},
                      PixelCase{"velkar_03", VELKAR_03_APP_DIR, 176, 220, 16, 2},
                      PixelCase{"velkar_02", VELKAR_02_APP_DIR, 240, 320, 16, 0},
                      PixelCase{"velkar_01", VELKAR_01_APP_DIR, 239, 101, 16, 0},
                      PixelCase{"velkar_03", VELKAR_03_APP_DIR, 239, 101, 16, 2},
                      PixelCase{"velkar_01", VELKAR_01_APP_DIR, 176, 220, 32, 0},
                      PixelCase{"velkar_02", VELKAR_02_APP_DIR, 239, 101, 32, 0},
                      PixelCase{"velkar_03", VELKAR_03_APP_DIR, 176, 220, 32, 4}),
    [](const ::testing::TestParamInfo<PixelCase>& test) {
        return std::string(test.param.app) + "_" + std::to_string(test.param.width) + "x" +
               std::to_string(test.param.height) + "x" + std::to_string(test.param.depth);
    });

}  // namespace
