// skybox_faces_test.cpp - test side: the six face images as built into velkar_03's app folder,
// read with the module's own PPM reader on the fake platform.
//
// They must load, have power-of-two sides, meet without seams (sky colour where the sides touch
// the top face, ground colour where they touch the bottom, matching edges between neighbouring
// sides), and each side must differ from its own mirror image and from itself upside down, so
// that a wrong orientation on screen can be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "frame/helpers.h"
#include "skybox/ppm_image.h"

namespace velkar::test {
namespace {

enum { Top, Bottom, Left, Right, Front, Back };
const char* const kNames[6] = {"top", "bottom", "left", "right", "front", "back"};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

int Difference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

class SkyboxFaces : public ::testing::Test {
  protected:
    void SetUp() override {
        moduleHelpers = platform_.helpers();
        for (int face = 0; face < 6; ++face) {
            const std::string name = std::string("skybox_") + kNames[face] + ".ppm";
            std::ifstream in(std::string(SKYBOX_APP_DIR) + "/" + name, std::ios::binary);
            ASSERT_TRUE(in) << name << " is not in the app folder";
            platform_.addFile(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
            int32_t w = 0, h = 0;
            unsigned char* pixels = ppm_image_load(platform_.shell(), name.c_str(), &w, &h);
            ASSERT_NE(pixels, nullptr) << name;
            faces_[face] = {w, h, std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 3)};
            Helper_Free(pixels);
        }
    }
    void TearDown() override {
        EXPECT_EQ(platform_.problems(), "");
        moduleHelpers = nullptr;
    }

    // The largest colour difference along two edges, walked pixel by pixel.
    template <typename EdgeA, typename EdgeB>
    int edgeDifference(int a, EdgeA pointA, int b, EdgeB pointB) const {
        int worst = 0;
        const int n = faces_[a].width;
        for (int i = 0; i < n; ++i) {
            auto [ax, ay] = pointA(i, n);
            auto [bx, by] = pointB(i, n);
            worst = std::max(worst, Difference(faces_[a].at(ax, ay), faces_[b].at(bx, by)));
        }
        return worst;
    }

    FakePlatform platform_;
    Image faces_[6];
};

TEST_F(SkyboxFaces, AllSixAreSquaresWithPowerOfTwoSides) {
    for (int face = 0; face < 6; ++face) {
        const Image& f = faces_[face];
        EXPECT_EQ(f.width, faces_[Front].width) << kNames[face];
        EXPECT_EQ(f.height, f.width) << kNames[face];
        EXPECT_GE(f.width, 64) << kNames[face];
        EXPECT_EQ(f.width & (f.width - 1), 0) << kNames[face];
    }
}

TEST_F(SkyboxFaces, NeighbouringEdgesMeet) {
    using P = std::pair<int, int>;
    auto leftColumn = [](int i, int) { return P{0, i}; };
    auto rightColumn = [](int i, int n) { return P{n - 1, i}; };
    auto topRow = [](int i, int) { return P{i, 0}; };
    auto bottomRow = [](int i, int n) { return P{i, n - 1}; };
    auto topRowReversed = [](int i, int n) { return P{n - 1 - i, 0}; };
    auto bottomRowReversed = [](int i, int n) { return P{n - 1 - i, n - 1}; };
    auto leftColumnReversed = [](int i, int n) { return P{0, n - 1 - i}; };
    auto rightColumnReversed = [](int i, int n) { return P{n - 1, n - 1 - i}; };
    constexpr int kTolerance = 8;
    // Turning right from inside: front, right, back, left; each right edge meets the next's left.
    const int kRing[4] = {Front, Right, Back, Left};
    for (int i = 0; i < 4; ++i) {
        const int a = kRing[i], b = kRing[(i + 1) % 4];
        EXPECT_LE(edgeDifference(a, rightColumn, b, leftColumn), kTolerance)
            << kNames[a] << " | " << kNames[b];
    }
    // The top face: its top row meets the back, its bottom row the front, its left column the
    // left face, its right column the right face (each along the side's top row).
    EXPECT_LE(edgeDifference(Top, bottomRow, Front, topRowReversed), kTolerance);
    EXPECT_LE(edgeDifference(Top, topRow, Back, topRow), kTolerance);
    EXPECT_LE(edgeDifference(Top, leftColumn, Left, topRow), kTolerance);
    EXPECT_LE(edgeDifference(Top, rightColumn, Right, topRowReversed), kTolerance);
    // The bottom face: right column to the front, bottom row to the right, left column to the
    // back, top row to the left (each along the side's bottom row).
    EXPECT_LE(edgeDifference(Bottom, rightColumn, Front, bottomRow), kTolerance);
    EXPECT_LE(edgeDifference(Bottom, bottomRowReversed, Right, bottomRow), kTolerance);
    EXPECT_LE(edgeDifference(Bottom, leftColumnReversed, Back, bottomRow), kTolerance);
    EXPECT_LE(edgeDifference(Bottom, topRow, Left, bottomRow), kTolerance);
    (void)rightColumnReversed;
}

TEST_F(SkyboxFaces, SkyAboveGroundBelow) {
    for (int face : {Front, Right, Back, Left}) {
        const Image& f = faces_[face];
        for (int x = 0; x < f.width; x += 8) {
            const uint8_t* sky = f.at(x, 2);
            const uint8_t* ground = f.at(x, f.height - 3);
            EXPECT_GT(sky[2], sky[0] + 60) << kNames[face] << " sky at " << x;
            EXPECT_GT(ground[1], ground[2] + 20) << kNames[face] << " ground at " << x;
        }
    }
}

// Mirrored or upside down, a side must look different: many of its pixels change.
TEST_F(SkyboxFaces, EverySideShowsItsOrientation) {
    for (int face : {Front, Right, Back, Left}) {
        const Image& f = faces_[face];
        int mirrorChanged = 0, flipChanged = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                mirrorChanged += Difference(f.at(x, y), f.at(f.width - 1 - x, y)) > 32;
                flipChanged += Difference(f.at(x, y), f.at(x, f.height - 1 - y)) > 32;
            }
        const int pixels = f.width * f.height;
        EXPECT_GT(mirrorChanged, pixels / 40) << kNames[face];
        EXPECT_GT(flipChanged, pixels / 4) << kNames[face];
    }
    // And no two sides are alike.
    for (int a : {Front, Right, Back, Left})
        for (int b : {Front, Right, Back, Left}) {
            if (a >= b) continue;
            int changed = 0;
            for (size_t i = 0; i < faces_[a].rgb.size(); i += 3)
                changed += Difference(&faces_[a].rgb[i], &faces_[b].rgb[i]) > 32;
            EXPECT_GT(changed, faces_[a].width * faces_[a].height / 40)
                << kNames[a] << " and " << kNames[b];
        }
}

}  // namespace
}  // namespace velkar::test
