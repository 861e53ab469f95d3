// cube_render_test.cpp - test side: velkar_02 on the real host, drawn by Mesa (llvmpipe).
//
// The applet runs from its built app folder with its four texture files; the tests look at
// chosen pixels of the screen rather than whole pictures, with a tolerance for filtering and
// the screen's colour depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/session/session.h"

namespace {

struct Rgb {
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

class CubeRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto app = host::LoadAppFolder(VELKAR_02_APP_DIR, &error);
        ASSERT_TRUE(app) << error;
        host::RunPlan plan;
        host::RunHandles options;
        plan.device.width = 176;
        plan.device.height = 220;
        plan.device.depth = 32;  // exact colours on the screen
        options.log = nullptr;
        plan.app = *app;
        session = host::Session::Open(plan, options, &error);
        ASSERT_TRUE(session) << error;
    }
    void TearDown() override {
        if (!session) return;
        session->stop();
        for (const host::HeldItem& item : session->held()) ADD_FAILURE() << host::Describe(item);
    }

    Rgb Pixel(int x, int y) const {
        const std::vector<uint8_t> rgb = session->screenRGB888();
        const size_t at = (static_cast<size_t>(y) * 176 + static_cast<size_t>(x)) * 3;
        return {rgb.at(at), rgb.at(at + 1), rgb.at(at + 2)};
    }
    Rgb Centre() const { return Pixel(88, 110); }

    std::unique_ptr<host::Session> session;
};

// velkar_02_t3.tga, on the front face in texture mode 1, has an orange diamond in its middle.
TEST_F(CubeRenderTest, FirstFrameShowsTheFrontTextureAtTheCentre) {
    ASSERT_TRUE(session->start());
    EXPECT_EQ(session->framesSwapped(), 1u);
    EXPECT_TRUE(Near(Centre(), {250, 140, 20}, 12)) << Centre();
    // Outside the cube: the cleared background.
    EXPECT_TRUE(Near(Pixel(2, 2), {0, 0, 0}, 4)) << Pixel(2, 2);
}

TEST_F(CubeRenderTest, FirstFrameShowsTheFrontFaceSquareOn) {
    // Unrotated, the front face is a square about the centre: the blue border of its texture
    // lies the same distance left, right, above and below the centre.
    ASSERT_TRUE(session->start());
    auto isBackground = [](const Rgb& c) { return Near(c, {0, 0, 0}, 4); };
    int left = 0, right = 0, up = 0, down = 0;
    while (!isBackground(Pixel(88 - left, 110))) ++left;
    while (!isBackground(Pixel(88 + right, 110))) ++right;
    while (!isBackground(Pixel(88, 110 - up))) ++up;
    while (!isBackground(Pixel(88, 110 + down))) ++down;
    EXPECT_NEAR(left, right, 2);
    EXPECT_NEAR(up, down, 2);
    // The square frustum on a 176 x 220 screen stretches the face to the screen's proportions.
    EXPECT_NEAR(static_cast<double>(up + down) / (left + right), 220.0 / 176.0, 0.06);
}

TEST_F(CubeRenderTest, TextureModeZeroShowsImageZeroEverywhere) {
    ASSERT_TRUE(session->start());
    EXPECT_TRUE(session->key(0xE022));
    ASSERT_EQ(session->runFrames(1), 1u);
    EXPECT_TRUE(Near(Centre(), {30, 30, 30}, 12)) << Centre();  // t0's black circle
}

TEST_F(CubeRenderTest, TextureModeMinusOneShowsVertexColours) {
    ASSERT_TRUE(session->start());
    EXPECT_TRUE(session->key(0xE024));
    ASSERT_EQ(session->runFrames(1), 1u);  // at 1 degree: still the front face
    // The front face's corners are blue, magenta, white and cyan: its centre is (0.5, 0.5, 1).
    EXPECT_TRUE(Near(Centre(), {128, 128, 255}, 16)) << Centre();
}

TEST_F(CubeRenderTest, ClearKeyStopsTheFrames) {
    ASSERT_TRUE(session->start());
    session->tap(0xE030);
    EXPECT_EQ(session->timersArmed(), 0u);
    EXPECT_EQ(session->runFrames(5), 0u);
    // Suspend and resume bring the textured cube back.
    EXPECT_TRUE(session->suspend());
    EXPECT_TRUE(session->resume());
    EXPECT_TRUE(Near(Centre(), {250, 140, 20}, 12)) << Centre();
    EXPECT_EQ(session->runFrames(3), 3u);
}

}  // namespace
