// tga_maker_test.cpp - test side: the TGA maker's recipes and encoder, read back by tga_image.
//
// The maker is checked against the reader the applet uses: a recipe encoded raw and run-length
// must load to the same pixels, rows bottom first as GL takes them, and the four texture files
// in the app folder must be what velkar_02 expects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cube/tga_image.h"
#include "fake_platform.h"
#include "recipe.h"
#include "tga_bytes.h"
#include "tga_writer.h"

const HelperFuncs* moduleHelpers = nullptr;  // what tga_image.cpp's Helper_* calls reach

namespace velkar::test {
namespace {

class TgaMakerTest : public ::testing::Test {
  protected:
    void SetUp() override { moduleHelpers = platform.helpers(); }
    void TearDown() override {
        image.reset();
        EXPECT_EQ(platform.problems(), "");
        moduleHelpers = nullptr;
    }

    // Paint the recipe (must succeed), encode it and load it back.
    tga_maker::Picture Paint(const std::string& recipe) {
        tga_maker::Picture picture;
        std::string error;
        EXPECT_TRUE(tga_maker::PaintRecipe(recipe, "test.txt", picture, error)) << error;
        return picture;
    }
    Bytes LoadBack(const Bytes& file) {
        platform.addFile("made.tga", file);
        image = std::make_unique<tga_image>(platform.shell());
        EXPECT_TRUE(image->load("made.tga"));
        const uint8_t* p = image->get_pixels();
        return p ? Bytes(p, p + image->get_byte_size()) : Bytes();
    }

    FakePlatform platform;
    std::unique_ptr<tga_image> image;
};

TEST_F(TgaMakerTest, RunLengthAndRawEncodingsLoadToTheSamePixels) {
    // Runs longer than 128, single pixels, and rows that end inside a run.
    const std::string recipe =
        "size 300 5\nfill 10 20 30\nrect 0 1 1 1 200 0 0\nrect 2 2 150 1 0 200 0 128\n"
        "circle 150 2 2 1 2 3\n";
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        tga_maker::Picture picture = Paint(recipe + "depth " + std::to_string(depth) + "\n");
        picture.options.rle = false;
        const Bytes raw = tga_maker::EncodeTga(picture.canvas, picture.options);
        picture.options.rle = true;
        const Bytes rle = tga_maker::EncodeTga(picture.canvas, picture.options);
        EXPECT_EQ(raw[2], 2);
        EXPECT_EQ(rle[2], 10);
        EXPECT_LT(rle.size(), raw.size());
        const Bytes fromRaw = LoadBack(raw);
        EXPECT_EQ(LoadBack(rle), fromRaw);
        EXPECT_EQ(image->get_bits_per_pixel(), depth);
    }
}

TEST_F(TgaMakerTest, RowsAreStoredBottomFirstInRgbOrderAfterLoading) {
    // Top row red, bottom row blue, as the recipe draws it.
    tga_maker::Picture picture = Paint("size 2 2\nfill 0 0 255\nrect 0 0 2 1 255 0 0\n");
    const Bytes pixels = LoadBack(tga_maker::EncodeTga(picture.canvas, picture.options));
    EXPECT_EQ(pixels, (Bytes{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));
}

TEST_F(TgaMakerTest, AlphaIsKeptAt32Bits) {
    tga_maker::Picture picture = Paint("size 1 1\ndepth 32\nfill 1 2 3 77\n");
    const Bytes file = tga_maker::EncodeTga(picture.canvas, picture.options);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 0x08);
    EXPECT_EQ(LoadBack(file), (Bytes{1, 2, 3, 77}));
}

TEST_F(TgaMakerTest, TextIsDrawnCentredOnItsPoint) {
    tga_maker::Picture picture = Paint("size 64 64\nfill 0 0 0\ntext \"0\" 32 32 40 255 255 255\n");
    const tga_maker::Canvas& c = picture.canvas;
    int minX = 64, maxX = -1, minY = 64, maxY = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (c.at(x, y)[0] > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "nothing drawn";
    EXPECT_NEAR((minX + maxX) / 2.0, 32, 2);
    EXPECT_NEAR((minY + maxY) / 2.0, 32, 2);
    EXPECT_GT(maxY - minY, 20);
    EXPECT_EQ(c.at(32, 32)[0], 0);  // the hole of the 0
}

struct BadRecipe {
    const char* text;
    const char* message;  // a part of the one-line error
};

class TgaMakerBadRecipeTest : public TgaMakerTest,
                              public ::testing::WithParamInterface<BadRecipe> {};

TEST_P(TgaMakerBadRecipeTest, IsRefusedWithItsLine) {
    tga_maker::Picture picture;
    std::string error;
    EXPECT_FALSE(tga_maker::PaintRecipe(GetParam().text, "bad.txt", picture, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, TgaMakerBadRecipeTest,
    ::testing::Values(BadRecipe{"", "bad.txt:0: no 'size' line"},
                      BadRecipe{"fill 1 2 3\n", "bad.txt:1: 'fill' before 'size'"},
                      BadRecipe{"size 0 4\n", "bad.txt:1: size wants"},
                      BadRecipe{"size 4 4\ndepth 16\n", "bad.txt:2: depth is 24 or 32"},
                      BadRecipe{"size 4 4\nencoding zip\n", "bad.txt:2: encoding is raw or rle"},
                      BadRecipe{"size 4 4\n\nfill 1 2 300\n", "bad.txt:3: fill wants"},
                      BadRecipe{"size 4 4\nfill 1 2 3 4 5\n", "bad.txt:2: fill wants"},
                      BadRecipe{"size 4 4\nspiral 1 2 3\n", "bad.txt:2: unknown step 'spiral'"},
                      BadRecipe{"size 4 4\nfont /nonexistent.ttf\ntext \"1\" 2 2 3 0 0 0\n",
                                "bad.txt:3: cannot open font /nonexistent.ttf"}));

// The four files velkar_02 reads: power-of-two sides, and between them raw and run-length,
// 24 and 32 bits, as real texture files come.
TEST_F(TgaMakerTest, TheAppFolderHoldsTheFourTextureFiles) {
    bool rle = false, raw = false, rgb = false, rgba = false;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "velkar_02_t" + std::to_string(i) + ".tga";
        SCOPED_TRACE(name);
        const Bytes file = ReadFileBytes(std::string(VELKAR_02_APP_DIR) + "/" + name);
        ASSERT_GE(file.size(), 18u);
        rle |= file[2] == 10;
        raw |= file[2] == 2;
        LoadBack(file);
        const int w = image->get_width(), h = image->get_height();
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0) << w;
        EXPECT_TRUE(h > 0 && (h & (h - 1)) == 0) << h;
        rgb |= image->get_format() == static_cast<uint32_t>(GL_RGB);
        rgba |= image->get_format() == static_cast<uint32_t>(GL_RGBA);
    }
    EXPECT_TRUE(rle && raw && rgb && rgba);
}

}  // namespace
}  // namespace velkar::test
