// reference_pixels_test.cpp - host side (perf tests): velkar and the direct reference put the
// same picture on the screen.
//
// Each applet runs a few frames in a host session on Mesa; then its reference scene runs as
// many frames on a reference surface of the same size and depth, with the read the host makes
// at a swap and the rows turned top-down. The 16-bit screen bitmap and the reference's screen
// buffer must be the same, pixel for pixel: the benchmark compares like with like, and the
// host's swap (read in the surface's own format, rows turned the right way up) loses nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/reference_run.h"
#include "host/app_folder.h"
#include "host/session.h"

namespace {

using velkar::bench::ReferenceRun;
using velkar::bench::SceneOf;

struct PixelCase {
    const char* app;
    const char* dir;
    int width;
    int height;
    // The skybox's camera is worked out in 16.16 by the applet and exactly by the reference: the
    // applet's box is 0.9999 the size, which moves a few pixels along texture edges.
    double differingPercent;
};

std::ostream& operator<<(std::ostream& out, const PixelCase& c) {
    return out << c.app << " " << c.width << "x" << c.height;
}

class ReferencePixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(ReferencePixels, ScreenMatchesTheReferenceAfterSomeFrames) {
    const PixelCase& c = GetParam();
    constexpr uint64_t kFrames = 7;
    std::string error;
    auto app = host::LoadAppFolder(c.dir, &error);
    ASSERT_TRUE(app) << error;

    std::vector<uint8_t> screen;
    {
        host::SessionOptions options;
        options.width = c.width;
        options.height = c.height;
        options.depth = 16;
        options.log = nullptr;
        auto s = host::Session::Open(*app, options, &error);
        ASSERT_TRUE(s) << error;
        s->start();
        if (s->framesSwapped() == 0) s->tap(KeySelect);  // the triangle's menu item
        ASSERT_EQ(s->framesSwapped(), 1u);
        ASSERT_EQ(s->runFrames(kFrames - 1), kFrames - 1);
        host::ScreenView view = s->screen();
        ASSERT_EQ(view.depth, 16);
        const auto* bytes = static_cast<const uint8_t*>(view.pixels);
        screen.assign(bytes, bytes + static_cast<size_t>(c.width) * c.height * 2);
        s->stop();
    }

    ReferenceRun reference;
    ASSERT_TRUE(reference.start(SceneOf(app->name), app->dir, c.width, c.height, 16, &error))
        << error;
    reference.frames(kFrames - 1);
    std::vector<uint8_t> expected = reference.screen();
    reference.stop();

    ASSERT_EQ(screen.size(), expected.size());
    size_t differing = 0, first = screen.size();
    for (size_t i = 0; i + 1 < screen.size(); i += 2) {
        if (std::memcmp(&screen[i], &expected[i], 2) == 0) continue;
        if (!differing) first = i / 2;
        ++differing;
    }
    size_t pixels = screen.size() / 2;
    EXPECT_LE(differing, static_cast<size_t>(pixels * c.differingPercent / 100))
        << differing << " of " << pixels << " pixels differ, the first at x " << first % c.width
        << ", y " << first / c.width;
    // Not an empty picture on both sides: the scene is there.
    size_t lit = 0;
    for (size_t i = 0; i + 1 < screen.size(); i += 2) lit += screen[i] || screen[i + 1];
    EXPECT_GT(lit, screen.size() / 2 / 50) << "less than 2% of the screen is not black";
}

INSTANTIATE_TEST_SUITE_P(EveryApplet, ReferencePixels,

                         ::testing::Values(PixelCase{"velkar_01", VELKAR_01_APP_DIR, 176, 220, 0},
                                           PixelCase{"velkar_02", VELKAR_02_APP_DIR, 176, 220, 0},
                                           PixelCase{"velkar_03", VELKAR_03_APP_DIR, 176, 220, 2},
                                           PixelCase{"velkar_02", VELKAR_02_APP_DIR, 240, 320, 0},
                                           PixelCase{"velkar_01", VELKAR_01_APP_DIR, 239, 101, 0},
                                           PixelCase{"velkar_03", VELKAR_03_APP_DIR, 239, 101, 2}),
                         [](const ::testing::TestParamInfo<PixelCase>& info) {
                             return std::string(info.param.app) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
