// tga_corpus_test.cpp - test side: the TGA reader against real files from other libraries.
//
// The files in data/ were written by other people's tools (see data/README.md); where the
// expected pixels are known, the reader must produce them exactly. The reader keeps rows as
// stored, so a bottom-left file comes out bottom row first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cube/tga_image.h"
#include "fake_platform.h"
#include "tga_bytes.h"

extern const HelperFuncs* moduleHelpers;  // defined in tga_image_test.cpp

namespace velkar::test {
namespace {

class TgaCorpusTest : public ::testing::Test {
  protected:
    void SetUp() override { moduleHelpers = platform.helpers(); }
    void TearDown() override {
        images.clear();
        EXPECT_EQ(platform.problems(), "");
        moduleHelpers = nullptr;
    }

    static Bytes Data(const std::string& name) {
        Bytes b = ReadFileBytes(std::string(TGA_DATA_DIR) + "/" + name);
        EXPECT_FALSE(b.empty()) << "missing test file " << name;
        return b;
    }
    // Load a data file into a new image; the image stays until the end of the test.
    tga_image& LoadData(const std::string& name, bool expected = true) {
        platform.addFile(name, Data(name));
        images.push_back(std::make_unique<tga_image>(platform.shell()));
        EXPECT_EQ(images.back()->load(name.c_str()), expected) << name;
        return *images.back();
    }
    static Bytes Pixels(const tga_image& image) {
        const uint8_t* p = image.get_pixels();
        return p ? Bytes(p, p + image.get_byte_size()) : Bytes();
    }
    // Rows in the opposite order.
    static Bytes ReverseRows(const Bytes& pixels, size_t rowBytes) {
        Bytes out;
        for (size_t row = pixels.size() / rowBytes; row-- > 0;)
            out.insert(out.end(), pixels.begin() + row * rowBytes,
                       pixels.begin() + (row + 1) * rowBytes);
        return out;
    }

    FakePlatform platform;
    std::vector<std::unique_ptr<tga_image>> images;
};

TEST_F(TgaCorpusTest, BottomLeftLogoMatchesTheExpectedPixelsRowsReversed) {
    const Bytes expected = Data("logo_rgb888.raw");  // 240 x 320, R, G, B, top row first
    tga_image& image = LoadData("logo_type2_24bpp_bl.tga");
    ASSERT_EQ(image.get_width(), 240);
    ASSERT_EQ(image.get_height(), 320);
    EXPECT_EQ(image.get_format(), static_cast<uint32_t>(GL_RGB));
    EXPECT_TRUE(Pixels(image) == ReverseRows(expected, 240 * 3));
}

TEST_F(TgaCorpusTest, RunLengthTopLeftLogoMatchesTheExpectedPixelsAsStored) {
    const Bytes expected = Data("logo_rgb888.raw");
    tga_image& image = LoadData("logo_type10_24bpp_tl.tga");
    ASSERT_EQ(image.get_width(), 240);
    ASSERT_EQ(image.get_height(), 320);
    EXPECT_TRUE(Pixels(image) == expected);
}

struct TwinCase {
    const char* name;
    const char* first;
    const char* second;
    bool rowsReversed;  // the two files store their rows in opposite orders
};

class TgaTwinTest : public TgaCorpusTest, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(TgaTwinTest, BothFilesGiveTheSamePicture) {
    const TwinCase& c = GetParam();
    const tga_image& a = LoadData(c.first);
    const tga_image& b = LoadData(c.second);
    ASSERT_EQ(a.get_width(), b.get_width());
    ASSERT_EQ(a.get_height(), b.get_height());
    EXPECT_EQ(a.get_format(), b.get_format());
    EXPECT_EQ(a.get_bits_per_pixel(), b.get_bits_per_pixel());
    ASSERT_GT(a.get_byte_size(), 0u);
    const size_t row = a.get_byte_size() / static_cast<size_t>(a.get_height());
    const Bytes second = c.rowsReversed ? ReverseRows(Pixels(b), row) : Pixels(b);
    EXPECT_TRUE(Pixels(a) == second);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TgaTwinTest,
    ::testing::Values(
        // 128 x 128 with a 26-byte image ID: raw and run-length.
        TwinCase{"Truevision24", "truevision_utc24.tga", "truevision_ctc24.tga", false},
        TwinCase{"Truevision32", "truevision_utc32.tga", "truevision_ctc32.tga", false},
        TwinCase{"Chessboard", "tinytga_chessboard_uncompressed.tga", "tinytga_chessboard_rle.tga",
                 false},
        TwinCase{"Issue216", "tinytga_issue_216_uncompressed.tga",
                 "tinytga_issue_216_compressed.tga", false},
        TwinCase{"Type10BottomLeft", "tinytga_type2_24bpp_bl.tga", "tinytga_type10_24bpp_bl.tga",
                 false},
        TwinCase{"TopLeftVersusBottomLeft", "tinytga_type2_24bpp_tl.tga",
                 "tinytga_type2_24bpp_bl.tga", true}),
    [](const ::testing::TestParamInfo<TwinCase>& test) { return test.param.name; });

TEST_F(TgaCorpusTest, ImageIdOfTheTruevisionFilesIsSkipped) {
    // utc24: 18-byte header, 26-byte ID, then 128 x 128 B, G, R pixels.
    const Bytes file = Data("truevision_utc24.tga");
    ASSERT_EQ(file[0], 26);
    const tga_image& image = LoadData("truevision_utc24.tga");
    ASSERT_EQ(image.get_byte_size(), 128u * 128u * 3u);
    const Bytes pixels = Pixels(image);
    const size_t start = 18 + 26;
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], file[start + i + 2]) << "pixel " << i / 3;
        ASSERT_EQ(pixels[i + 1], file[start + i + 1]) << "pixel " << i / 3;
        ASSERT_EQ(pixels[i + 2], file[start + i]) << "pixel " << i / 3;
    }
}

TEST_F(TgaCorpusTest, ThirtyTwoBitFileKeepsItsAlpha) {
    const Bytes file = Data("truevision_utc32.tga");
    const tga_image& image = LoadData("truevision_utc32.tga");
    EXPECT_EQ(image.get_format(), static_cast<uint32_t>(GL_RGBA));
    const Bytes pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), 128u * 128u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i + 3], file[18 + 26 + i + 3]) << "pixel " << i / 4;
}

struct RefusedCase {
    const char* name;
    const char* file;
    int32_t width, height;  // set when the header got past the type test, else 0
};

class TgaRefusedTest : public TgaCorpusTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TgaRefusedTest, IsRefusedWithoutPixels) {
    const RefusedCase& c = GetParam();
    const tga_image& image = LoadData(c.file, false);
    EXPECT_EQ(image.get_pixels(), nullptr);
    EXPECT_EQ(image.get_width(), c.width);
    EXPECT_EQ(image.get_height(), c.height);
    EXPECT_TRUE(platform.heldBlocks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, TgaRefusedTest,
    ::testing::Values(
        // 8-bit greyscale with an image ID: refused by the depth test.
        RefusedCase{"ImageIdGreyscale8", "tinytga_image_id.tga", 32, 32},
        // The truncated files are 8-bit greyscale too: refused before any pixel is read.
        RefusedCase{"NoImageData", "tinytga_error_no_image_data.tga", 9, 5},
        RefusedCase{"TruncatedImageData", "tinytga_error_truncated_image_data.tga", 9, 5},
        RefusedCase{"Greyscale8", "tinytga_type3_bl.tga", 9, 5},
        RefusedCase{"GreyscaleRle8", "tinytga_type11_bl.tga", 9, 5},
        RefusedCase{"Sixteen", "truevision_utc16.tga", 128, 128},
        RefusedCase{"ColourMapped", "truevision_ucm8.tga", 0, 0}),
    [](const ::testing::TestParamInfo<RefusedCase>& test) { return test.param.name; });

TEST_F(TgaCorpusTest, RealFilesCutShortAreRefusedAtEveryLength) {
    // A run-length and a raw file, cut anywhere before their pixel data ends (the chessboard
    // carries a 26-byte footer after it); cut after, they still load.
    struct Cut {
        const char* name;
        size_t footer;
    };
    for (const Cut& cut :
         {Cut{"tinytga_chessboard_rle.tga", 26}, Cut{"tinytga_type2_24bpp_bl.tga", 0}}) {
        const Bytes whole = Data(cut.name);
        const size_t dataEnd = whole.size() - cut.footer;
        for (size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(testing::Message() << cut.name << " cut at " << length);
            platform.addFile("cut.tga", Bytes(whole.begin(), whole.begin() + length));
            tga_image image(platform.shell());
            EXPECT_EQ(image.load("cut.tga"), length >= dataEnd);
            EXPECT_EQ(image.get_pixels() != nullptr, length >= dataEnd);
        }
    }
    EXPECT_TRUE(platform.heldBlocks().empty());
}

}  // namespace
}  // namespace velkar::test
