// capture_test.cpp - test side: animated captures: the 256-colour palette and its dithering
// (smooth gradients stay smooth), which frames a capture keeps and when each shows, and whole
// runs written as GIF and WebP and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "animation_decode.h"
#include "host/presenters/capture_presenter.h"
#include "host/presenters/color_quantizer.h"
#include "host/platform/screen.h"
#include "host/presenters/png_writer.h"
#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::DecodeAnimation;
using hosttest::DecodedAnimation;
using hosttest::TempDir;

// A gradient over all three channels, the way the triangle blends its corners.
std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
            p[0] = static_cast<uint8_t>(255 * x / (w - 1));
            p[1] = static_cast<uint8_t>(255 * y / (h - 1));
            p[2] = static_cast<uint8_t>(255 - 255 * (x + y) / (w + h - 2));
        }
    return rgb;
}

// Mean difference per channel, and the largest difference between the means of 8x8 blocks
// (what the eye sees of a gradient: bands show as block means that step).
struct Difference {
    double mean = 0, worstBlock = 0, meanBlock = 0;
};
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h) {
    Difference d;
    for (size_t i = 0; i < a.size(); ++i) d.mean += std::abs(int(a[i]) - int(b[i]));
    d.mean /= static_cast<double>(a.size());
    int blocks = 0;
    for (int by = 0; by + 8 <= h; by += 8)
        for (int bx = 0; bx + 8 <= w; bx += 8)
            for (int c = 0; c < 3; ++c) {
                double sa = 0, sb = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        size_t i = (static_cast<size_t>(y) * w + x) * 3 + c;
                        sa += a[i];
                        sb += b[i];
                    }
                d.worstBlock = std::max(d.worstBlock, std::abs(sa - sb) / 64);
                d.meanBlock += std::abs(sa - sb) / 64;
                ++blocks;
            }
    d.meanBlock /= std::max(1, blocks);
    return d;
}

std::vector<uint8_t> Colors(const std::vector<host::PaletteColor>& palette,
                            const std::vector<uint8_t>& indices) {
    std::vector<uint8_t> rgb;
    for (uint8_t i : indices) rgb.insert(rgb.end(), {palette[i].r, palette[i].g, palette[i].b});
    return rgb;
}

TEST(ColorQuantizer, AGradientKeepsItsSmoothnessThroughTheDither) {
    const int w = 176, h = 208;
    std::vector<uint8_t> source = Gradient(w, h);
    auto palette = host::MedianCutPalette(source.data(), size_t(w) * h, 256);
    ASSERT_LE(palette.size(), 256u);
    EXPECT_GE(palette.size(), 200u);  // a gradient this rich uses most of the 256
    EXPECT_FALSE(host::PaletteIsExact(source.data(), size_t(w) * h, palette));
    Difference dithered = Compare(
        source, Colors(palette, host::MapToPalette(source.data(), w, h, palette, true)), w, h);
    Difference banded = Compare(
        source, Colors(palette, host::MapToPalette(source.data(), w, h, palette, false)), w, h);
    EXPECT_LT(dithered.mean, 5.0);
    EXPECT_LT(dithered.worstBlock, 5.0)
        << "bands: a block's mean is off by " << dithered.worstBlock;
    // The nearest colour alone bands more: the dither brings the blocks' means closer to the
    // gradient's.
    EXPECT_LT(dithered.meanBlock, 0.75 * banded.meanBlock)
        << dithered.meanBlock << " dithered, " << banded.meanBlock << " without";
}

TEST(ColorQuantizer, APictureOfFewColoursIsKeptExactly) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 40 * 30; ++i) {
        int k = (i / 7) % 10;
        rgb.insert(rgb.end(), {uint8_t(k * 25), uint8_t(200 - k * 9), uint8_t(k & 1 ? 255 : 3)});
    }
    auto palette = host::MedianCutPalette(rgb.data(), rgb.size() / 3, 256);
    EXPECT_EQ(palette.size(), 10u);
    ASSERT_TRUE(host::PaletteIsExact(rgb.data(), rgb.size() / 3, palette));
    EXPECT_EQ(Colors(palette, host::MapToPalette(rgb.data(), 40, 30, palette, false)), rgb);
}

// A presenter that takes the frames and does nothing with them.
class NullPresenter : public host::Presenter {
  public:
    bool open(const host::RunPlan&, std::string*) override { return true; }
    void present(const host::ScreenView&, uint64_t) override { ++presented; }
    int presented = 0;
};

struct TimingCase {
    const char* extension;
    uint64_t every, stepMs;
    int frames;
    // The frames kept: which source frame each shows, and from when.
    std::vector<int> shows;
    std::vector<uint64_t> starts;
    uint64_t endMs;
};

class CaptureTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(CaptureTiming, KeepsEveryNthFrameAtTheRunsTimes) {
    const TimingCase& c = GetParam();
    TempDir dir;
    NullPresenter inner;
    std::string file = dir / (std::string("run") + c.extension);
    host::CapturePresenter capture(inner, nullptr);
    uint64_t now = 0;
    capture.setClock([&now] { return now; });
    host::RunPlan plan;
    plan.device.width = 8;
    plan.device.height = 6;
    plan.scale = 2;
    plan.captureFile = file;
    plan.captureEvery = c.every;
    std::string error;
    ASSERT_TRUE(capture.open(plan, &error)) << error;
    host::Screen screen;
    ASSERT_TRUE(screen.configure(8, 6, 32, &error));
    for (int i = 0; i < c.frames; ++i) {
        now = c.stepMs * i;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                host::PutPixel(screen.view(), x, y,
                               host::Rgb{uint8_t(i * 20), uint8_t(250 - i * 20), 7});
        capture.present(screen.view(), i + 1);
    }
    now = c.stepMs * c.frames;
    capture.finish(screen.view(), c.frames);
    EXPECT_EQ(capture.error(), "");
    EXPECT_EQ(inner.presented, c.frames);  // every frame still reaches the wrapped presenter

    DecodedAnimation a = DecodeAnimation(file);
    ASSERT_TRUE(a.ok) << file;
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.height, 12);
    ASSERT_EQ(a.frames.size(), c.shows.size());
    for (size_t k = 0; k < c.shows.size(); ++k) {
        int i = c.shows[k];
        EXPECT_EQ(a.frames[k].rgb[0], uint8_t(i * 20)) << "frame " << k;
        EXPECT_EQ(a.frames[k].rgb[1], uint8_t(250 - i * 20)) << "frame " << k;
        EXPECT_EQ(a.frames[k].rgb.back(), 7);
        EXPECT_EQ(a.frames[k].startMs, c.starts[k]) << "frame " << k;
    }
    EXPECT_EQ(a.frames.back().endMs, c.endMs);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CaptureTiming,
    ::testing::Values(
        // Every frame, 40 ms apart: each shows for its 40 ms, the last until the run's end.
        TimingCase{".gif", 1, 40, 4, {0, 1, 2, 3}, {0, 40, 80, 120}, 160},
        TimingCase{".webp", 1, 40, 4, {0, 1, 2, 3}, {0, 40, 80, 120}, 160},
        // Every third frame.
        TimingCase{".gif", 3, 30, 7, {0, 3, 6}, {0, 90, 180}, 210},
        TimingCase{".webp", 3, 30, 7, {0, 3, 6}, {0, 90, 180}, 210},
        // Frames closer than a GIF can show (20 ms): the newest of each stretch is kept.
        TimingCase{".gif", 1, 5, 12, {3, 7, 11}, {0, 20, 40}, 60},
        TimingCase{".webp", 1, 5, 8, {1, 3, 5, 7}, {0, 10, 20, 30}, 40}),
    [](const auto& test) {
        return std::string(test.param.extension + 1) + "_every" + std::to_string(test.param.every) +
               "_step" + std::to_string(test.param.stepMs);
    });

using hosttest::Outcome;
using hosttest::RunVelkar;

// The triangle, captured headless: the last frame of the animation is the last picture of the
// run, its gradients without bands (GIF) or exactly (lossless WebP).
TEST(CaptureRun, TheTrianglesGradientsSurviveTheCapture) {
    TempDir dir;
    for (const char* extension : {".gif", ".webp"}) {
        std::string file = dir / (std::string("triangle") + extension);
        Outcome o = RunVelkar(
            {"run", VELKAR_01_APP_DIR, "--headless", "--log", dir / "log.txt", "--out", dir / "out",
             "--depth", "32", "--capture", file, "--keys",
             "frames 2; wait 50; tap down; wait 50; tap select; frames 8; wait 50; shot tri.png"});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.out.find("velkar: wrote " + file + "\n"), std::string::npos) << o.out;
        DecodedAnimation a = DecodeAnimation(file);
        ASSERT_TRUE(a.ok);
        ASSERT_GE(a.frames.size(), 2u) << extension;  // the menu, then the triangle
        int w = 0, h = 0;
        std::vector<uint8_t> shot;
        ASSERT_TRUE(host::ReadPng(dir / "out/tri.png", &w, &h, &shot));
        ASSERT_EQ(a.width, w);
        ASSERT_EQ(a.height, h);
        Difference d = Compare(shot, a.frames.back().rgb, w, h);
        if (std::string(extension) == ".webp") {
            EXPECT_EQ(d.mean, 0.0);
        } else {
            EXPECT_LT(d.mean, 5.0);
            EXPECT_LT(d.meanBlock, 1.5) << "banding in the GIF";
            EXPECT_LT(d.worstBlock, 6.0) << "banding in the GIF";
        }
    }
}

TEST(CaptureRun, ABadCaptureFileIsABadCommandLine) {
    Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--capture", "x.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--capture needs a .gif or .webp file, not 'x.png'"), std::string::npos)
        << o.err;
    Outcome unwritable = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "2",
                                    "--capture", "/proc/nope/x.gif"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("cannot write /proc/nope/x.gif"), std::string::npos)
        << unwritable.err;
}

}  // namespace
