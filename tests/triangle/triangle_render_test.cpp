// triangle_render_test.cpp - test side: velkar_01 on the real host, Mesa's GL ES 1.x and EGL.
//
// The built app folder runs in a host Session: the menu control draws the start menu, select
// chooses its item, and the triangle is drawn by llvmpipe into the screen bitmap. The picture
// is checked against the geometry itself: the frustum (-5..5 at near 10) and the translation to
// z = -13 put the corners at x = ±(10/13)·(2/5) and y = ±(10/13)·(2/5) in device coordinates,
// and the colours are the barycentric mix of cyan, magenta and red.
#include <gtest/gtest.h>

#include <cmath>

#include "host/session/session.h"

namespace {

struct Rgb {
    int r, g, b;
};

class TriangleOnMesa : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        std::string error;
        auto app = host::LoadAppFolder(VELKAR_01_APP_DIR, &error);
        ASSERT_TRUE(app) << error;
        host::RunPlan plan;
        host::RunHandles options;
        plan.device.width = kWidth;
        plan.device.height = kHeight;
        plan.device.depth = GetParam();
        options.log = nullptr;
        options.captureLog = true;
        plan.app = *app;
        session_ = host::Session::Open(plan, options, &error);
        ASSERT_TRUE(session_) << error;
    }
    void TearDown() override {
        if (!session_) return;
        session_->stop();
        for (const host::HeldItem& item : session_->held()) ADD_FAILURE() << host::Describe(item);
        EXPECT_EQ(session_->badFrees(), 0u);
    }

    Rgb at(int x, int y) const {
        size_t i = (size_t(y) * kWidth + size_t(x)) * 3;
        return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
    }
    void grab() { rgb_ = session_->screenRGB888(); }

    // Window coordinates (x right, y down, pixel centres) of a point of the triangle's plane.
    static void Project(double x, double y, double* wx, double* wy) {
        const double scale = 10.0 / 13.0 / 5.0;  // near / distance / half-width of the frustum
        *wx = (1.0 + x * scale) * kWidth / 2.0;
        *wy = (1.0 - y * scale) * kHeight / 2.0;
    }
    // Barycentric weights of window point (px, py) for the corners 0 (-2,-2), 1 (2,-2), 2 (-2,2).
    static void Weights(double px, double py, double w[3]) {
        double x0, y0, x1, y1, x2, y2;
        Project(-2, -2, &x0, &y0);
        Project(2, -2, &x1, &y1);
        Project(-2, 2, &x2, &y2);
        double d = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
        w[0] = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / d;
        w[1] = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / d;
        w[2] = 1.0 - w[0] - w[1];
    }
    static Rgb Expected(double w[3]) {
        // cyan (0,1,1), magenta (1,0,1), red (1,0,0)
        return {int(std::lround(255 * (w[1] + w[2]))), int(std::lround(255 * w[0])),
                int(std::lround(255 * (w[0] + w[1])))};
    }

    static constexpr int kWidth = 176;
    static constexpr int kHeight = 220;
    std::unique_ptr<host::Session> session_;
    std::vector<uint8_t> rgb_;
};

bool Black(Rgb p) { return p.r < 8 && p.g < 8 && p.b < 8; }
bool Near(Rgb p, Rgb q, int tolerance) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance &&
           std::abs(p.b - q.b) <= tolerance;
}

TEST_P(TriangleOnMesa, StartShowsTheMenuThenSelectDrawsTheTriangle) {
    ASSERT_TRUE(session_->start());
    EXPECT_EQ(session_->logLines(), std::vector<std::string>{"_X_INIT ROUTINE STARTED"});
    EXPECT_EQ(session_->timersArmed(), 0u);
    grab();
    // The menu: its title bar across the top, its light list below; no black left.
    Rgb title = at(4, 4);
    EXPECT_TRUE(title.b > title.r + 40 && title.b > 0x60)
        << title.r << "," << title.g << "," << title.b;
    EXPECT_FALSE(Black(at(88, 200)));

    session_->tap(KeySelect);
    EXPECT_EQ(session_->runFrames(3), 3u);
    grab();

    // Corners: near each one the colour is nearly that corner's own.
    struct Probe {
        double x, y;  // window point
        const char* what;
    };
    double cx0, cy0, cx1, cy1, cx2, cy2;
    Project(-2, -2, &cx0, &cy0);
    Project(2, -2, &cx1, &cy1);
    Project(-2, 2, &cx2, &cy2);
    const Probe probes[] = {
        {cx0 + 3, cy0 - 3, "near the cyan corner"},
        {cx1 - 7, cy1 - 3, "near the magenta corner"},
        {cx2 + 3, cy2 + 7, "near the red corner"},
        {(cx0 + cx1 + cx2) / 3, (cy0 + cy1 + cy2) / 3, "centre"},
        {(cx0 + cx1) / 2, cy0 - 3, "bottom edge"},
        {cx0 + 3, (cy0 + cy2) / 2, "left edge"},
        {(cx1 + cx2) / 2 - 3, (cy1 + cy2) / 2, "long edge"},
    };
    for (const Probe& p : probes) {
        int x = int(p.x), y = int(p.y);
        double w[3];
        Weights(x + 0.5, y + 0.5, w);
        Rgb expected = Expected(w);
        Rgb got = at(x, y);
        EXPECT_TRUE(Near(got, expected, 20))
            << p.what << " (" << x << "," << y << "): got " << got.r << "," << got.g << "," << got.b
            << " expected " << expected.r << "," << expected.g << "," << expected.b;
    }
    EXPECT_GT(at(int(cx0 + 3), int(cy0 - 3)).g, 220);  // cyan: green and blue, no red
    EXPECT_LT(at(int(cx0 + 3), int(cy0 - 3)).r, 40);
    EXPECT_GT(at(int(cx2 + 3), int(cy2 + 7)).r, 220);  // red
    EXPECT_LT(at(int(cx2 + 3), int(cy2 + 7)).b, 60);

    // Outside: the clear colour, GL's default black, right up to the edges.
    for (auto [x, y] : {std::pair{5, 5},
                        {170, 214},
                        {100, 90},
                        {int(cx0) - 3, 110},
                        {80, int(cy0) + 3},
                        {int(cx1) + 3, int(cy1) - 2},
                        {int(cx2) + 2, int(cy2) - 3}})
        EXPECT_TRUE(Black(at(x, y))) << x << "," << y;
    // The edges lie where the projection puts them, to a pixel.
    int row = int(cy0) - 10, firstLit = -1;
    for (int x = 0; x < kWidth && firstLit < 0; ++x)
        if (!Black(at(x, row))) firstLit = x;
    EXPECT_NEAR(firstLit, cx0, 1.5);
    int column = int(cx0) + 10, lastLit = -1;
    for (int y = 0; y < kHeight; ++y)
        if (!Black(at(column, y))) lastLit = y;
    EXPECT_NEAR(lastLit, cy0, 1.5);
}

TEST_P(TriangleOnMesa, ClrBringsTheMenuBackAndClrAgainClosesIt) {
    ASSERT_TRUE(session_->start());
    session_->tap(KeySelect);
    session_->runFrames(2);
    session_->tap(KeyClr);
    EXPECT_EQ(session_->timersArmed(), 0u);
    uint64_t swapped = session_->framesSwapped();
    session_->advance(50);
    EXPECT_EQ(session_->framesSwapped(), swapped);
    grab();
    Rgb title = at(4, 4);
    EXPECT_TRUE(title.b > title.r + 40) << "the menu is back";
    EXPECT_FALSE(Black(at(88, 200)));
    session_->tap(KeyClr);  // closes the menu: its rectangle goes black
    grab();
    EXPECT_TRUE(Black(at(4, 4)));
    EXPECT_TRUE(Black(at(88, 200)));
}

TEST_P(TriangleOnMesa, ResumeWhileDrawingComesBackToTheMenu) {
    ASSERT_TRUE(session_->start());
    session_->tap(KeySelect);
    session_->runFrames(2);
    EXPECT_TRUE(session_->suspend());
    EXPECT_TRUE(session_->resume());
    EXPECT_EQ(session_->timersArmed(), 0u);
    grab();
    Rgb title = at(4, 4);
    EXPECT_TRUE(title.b > title.r + 40);
    // Choosing the item again draws again, on the new surface and context.
    session_->tap(KeySelect);
    EXPECT_EQ(session_->runFrames(2), 2u);
    grab();
    EXPECT_TRUE(Black(at(5, 5)));
    EXPECT_FALSE(Black(at(70, 130)));
}

INSTANTIATE_TEST_SUITE_P(Depths, TriangleOnMesa, ::testing::Values(16, 32),
                         [](const auto& test) { return "Depth" + std::to_string(test.param); });

}  // namespace
