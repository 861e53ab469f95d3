// skybox_render_test.cpp - test side: velkar_03 on the real host, Mesa's GL ES 1.x and EGL.
//
// Orientation faces written by the test mark every quadrant: red is 255 in the top half of a
// file and 0 in the bottom half, green 255 in the left half and 0 in the right, and blue names
// the face. From inside the box each side must then show red above, green on the viewer's left
// and its own blue: a face upside down, mirrored, or put on the wrong side fails. The real faces
// of the app folder are checked for a coherent scene: sky above, ground below.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/presenters/png_writer.h"
#include "host/session/session.h"

namespace {

namespace fs = std::filesystem;

constexpr ClassId kSkyboxClass = 0x0101E43A;
constexpr int kSize = 240;  // a square screen: the square frustum is not stretched
constexpr int kSide = 16;   // orientation faces: 16 x 16 pixels

const char* const kFaceNames[6] = {"top", "bottom", "left", "right", "front", "back"};
const int kFaceBlue[6] = {40, 80, 120, 160, 200, 240};
enum { Top, Bottom, Left, Right, Front, Back };

struct Rgb {
    int r, g, b;
};

std::string FacePpm(int face) {
    std::string out = "P6\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            out += static_cast<char>(y < kSide / 2 ? 255 : 0);
            out += static_cast<char>(x < kSide / 2 ? 255 : 0);
            out += static_cast<char>(kFaceBlue[face]);
        }
    return out;
}

// Which face and which quadrant a screen colour shows; face -1 when the blue names none.
struct Seen {
    int face = -1;
    bool top = false, left = false;
};
Seen Classify(Rgb p) {
    Seen s;
    for (int f = 0; f < 6; ++f)
        if (std::abs(p.b - kFaceBlue[f]) <= 12) s.face = f;
    s.top = p.r > 200;
    s.left = p.g > 200;
    if ((p.r > 55 && p.r < 200) || (p.g > 55 && p.g < 200)) s.face = -1;  // between quadrants
    return s;
}

std::string Describe(Seen s) {
    if (s.face < 0) return "no face";
    return std::string(kFaceNames[s.face]) + (s.top ? " top" : " bottom") +
           (s.left ? " left" : " right");
}

class SkyboxOnMesa : public ::testing::Test {
  protected:
    // Open velkar_03 on an app folder: the built one, or one holding the orientation faces.
    void open(bool orientationFaces) {
        std::string error;
        auto app = host::LoadAppFolder(VELKAR_03_APP_DIR, &error);
        ASSERT_TRUE(app) << error;
        ASSERT_EQ(app->classId, kSkyboxClass);
        if (orientationFaces) {
            // One folder per test process: ctest runs the tests side by side.
            const fs::path dir = fs::path(::testing::TempDir()) /
                                 ("skybox_orientation_faces_" + std::to_string(getpid()));
            fs::create_directories(dir);
            for (int face = 0; face < 6; ++face) {
                std::ofstream out(dir / ("skybox_" + std::string(kFaceNames[face]) + ".ppm"),
                                  std::ios::binary);
                out << FacePpm(face);
                ASSERT_TRUE(out.good());
            }
            app->dir = dir.string();  // the module stays the built one
            faceDir_ = dir;
        }
        host::RunPlan plan;
        host::RunHandles options;
        plan.device.width = kSize;
        plan.device.height = kSize;
        plan.device.depth = 32;
        options.log = nullptr;
        options.captureLog = true;
        plan.app = *app;
        session_ = host::Session::Open(plan, options, &error);
        ASSERT_TRUE(session_) << error;
        ASSERT_TRUE(session_->start());
    }
    void TearDown() override {
        if (!faceDir_.empty()) fs::remove_all(faceDir_);
        if (!session_) return;
        session_->stop();
        for (const host::HeldItem& item : session_->held()) ADD_FAILURE() << host::Describe(item);
        EXPECT_EQ(session_->badFrees(), 0u);
    }

    // Stop the automatic turn and draw one frame turned by degrees (the first frame, drawn at
    // start, has left the counter at 1: the offset makes up the rest).
    void drawTurnedBy(int degrees) {
        session_->key(0xE033);  // offset -1, the automatic turn stops
        for (int i = 0; i < degrees; ++i) session_->key(0xE034);
        ASSERT_EQ(session_->runFrames(1), 1u);
        rgb_ = session_->screenRGB888();
    }
    Rgb at(int x, int y) const {
        size_t i = (size_t(y) * kSize + size_t(x)) * 3;
        return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
    }
    Seen seen(int x, int y) const { return Classify(at(x, y)); }

    std::unique_ptr<host::Session> session_;
    std::vector<uint8_t> rgb_;
    fs::path faceDir_;
};

// Each side turned to the front in turn: 0 degrees shows the front, 90 the right, 180 the back
// and 270 the left. The face fills the screen nearly to its edges; its quadrants sit in the
// screen's quadrants, upright and unmirrored.
TEST_F(SkyboxOnMesa, EverySideIsUprightAndUnmirrored) {
    const struct {
        int degrees, face;
    } kSides[] = {{0, Front}, {90, Right}, {180, Back}, {270, Left}};
    for (const auto& side : kSides) {
        open(true);
        drawTurnedBy(side.degrees);
        const int q1 = kSize / 4, q3 = kSize * 3 / 4;
        const struct {
            int x, y;
            bool top, left;
        } kPoints[] = {{q1, q1, true, true},
                       {q3, q1, true, false},
                       {q1, q3, false, true},
                       {q3, q3, false, false}};
        for (const auto& p : kPoints) {
            Seen s = seen(p.x, p.y);
            EXPECT_EQ(s.face, side.face) << "turned " << side.degrees << ", screen " << p.x << ","
                                         << p.y << ": " << Describe(s);
            EXPECT_EQ(s.top, p.top) << "turned " << side.degrees << ", screen " << p.x << "," << p.y
                                    << ": " << Describe(s);
            EXPECT_EQ(s.left, p.left) << "turned " << side.degrees << ", screen " << p.x << ","
                                      << p.y << ": " << Describe(s);
        }
        TearDown();
        session_.reset();
    }
}

TEST_F(SkyboxOnMesa, FromTheStartingCameraTheFrontFillsTheCentre) {
    open(true);
    rgb_ = session_->screenRGB888();  // the frame drawn at start: turn 0
    for (int y = kSize / 8; y < kSize * 7 / 8; y += kSize / 16)
        for (int x = kSize / 8; x < kSize * 7 / 8; x += kSize / 16) {
            if (std::abs(x - kSize / 2) < 6 || std::abs(y - kSize / 2) < 6) continue;
            EXPECT_EQ(seen(x, y).face, Front) << x << "," << y << ": " << Describe(seen(x, y));
        }
}

// Half a quarter turn: the front moves to the viewer's left and the right image comes in on the
// viewer's right, its edge against the front's right edge.
TEST_F(SkyboxOnMesa, TheRightImageIsOnTheViewersRight) {
    open(true);
    drawTurnedBy(45);
    for (int y : {kSize / 4, kSize * 3 / 4}) {
        EXPECT_EQ(seen(kSize / 8, y).face, Front) << Describe(seen(kSize / 8, y));
        EXPECT_EQ(seen(kSize * 7 / 8, y).face, Right) << Describe(seen(kSize * 7 / 8, y));
        // Where they meet, the front's right half touches the right face's left half.
        EXPECT_FALSE(seen(kSize / 2 - 12, y).left) << Describe(seen(kSize / 2 - 12, y));
        EXPECT_TRUE(seen(kSize / 2 + 12, y).left) << Describe(seen(kSize / 2 + 12, y));
    }
}

// Tilted all the way up the top face shows above the front; all the way down, the bottom face
// below it.
TEST_F(SkyboxOnMesa, SkyFaceAboveGroundFaceBelow) {
    open(true);
    for (int i = 0; i < 12; ++i) session_->key(0xE031);
    ASSERT_EQ(session_->runFrames(1), 1u);
    rgb_ = session_->screenRGB888();
    EXPECT_EQ(seen(kSize / 3, 2).face, Top) << Describe(seen(kSize / 3, 2));
    EXPECT_EQ(seen(kSize / 3, kSize - 3).face, Front) << Describe(seen(kSize / 3, kSize - 3));
    for (int i = 0; i < 24; ++i) session_->key(0xE032);
    ASSERT_EQ(session_->runFrames(1), 1u);
    rgb_ = session_->screenRGB888();
    EXPECT_EQ(seen(kSize / 3, kSize - 3).face, Bottom) << Describe(seen(kSize / 3, kSize - 3));
    EXPECT_EQ(seen(kSize / 3, 2).face, Front) << Describe(seen(kSize / 3, 2));
}

// The real faces: a sky that is blue above the horizon and a ground that is green below, all
// the way round, with no black gaps (every face loaded and drawn).
TEST_F(SkyboxOnMesa, TheBuiltFacesMakeOneScene) {
    open(false);
    EXPECT_EQ(session_->logLines().size(), 5u);  // the start lines alone: every face loaded
    for (int degrees : {0, 90, 180, 270}) {
        if (degrees) {
            for (int i = 0; i < 90; ++i) session_->key(0xE034);
            ASSERT_EQ(session_->runFrames(1), 1u);
        } else {
            drawTurnedBy(0);
        }
        rgb_ = session_->screenRGB888();
        for (int x = 4; x < kSize; x += 29) {
            Rgb sky = at(x, 6), ground = at(x, kSize - 6);
            EXPECT_GT(sky.b, sky.r + 40) << degrees << "° sky at " << x;
            EXPECT_GT(ground.g, ground.b + 20) << degrees << "° ground at " << x;
        }
        for (int y = 0; y < kSize; y += 7)
            for (int x = 0; x < kSize; x += 7) {
                Rgb p = at(x, y);
                ASSERT_GT(p.r + p.g + p.b, 30) << degrees << "°: black at " << x << "," << y;
            }
    }
    // VELKAR_SKYBOX_SCREENSHOT=path.png keeps a view of the front and right faces, a little
    // from above the horizon: how docs/images/skybox.png is made.
    if (const char* path = std::getenv("VELKAR_SKYBOX_SCREENSHOT")) {
        for (int i = 0; i < 360 - 270 + 35; ++i) session_->key(0xE034);
        for (int i = 0; i < 3; ++i) session_->key(0xE031);
        ASSERT_EQ(session_->runFrames(1), 1u);
        std::string error;
        EXPECT_TRUE(host::WritePng(path, session_->screen(), 2, &error)) << error;
    }
}

}  // namespace
