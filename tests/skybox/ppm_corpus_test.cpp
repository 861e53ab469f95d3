// ppm_corpus_test.cpp - test side: the PPM reader on real files from other projects' test
// folders (tests/skybox/data, sources in its README), on the fake platform.
//
// Every buffer must equal the file's bytes after the header, padded with the allocator's zeros
// where the file is short; the hostile files are refused or loaded without harm.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "frame/helpers.h"
#include "skybox/ppm_image.h"

namespace velkar::test {
namespace {

std::vector<uint8_t> ReadData(const std::string& name) {
    std::ifstream in(std::string(SKYBOX_TEST_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CorpusCase {
    const char* file;
    bool loads;
    int32_t width, height;
    size_t headerLength;  // bytes before the pixel data
};

class PpmCorpus : public ::testing::TestWithParam<CorpusCase> {
  protected:
    void SetUp() override { moduleHelpers = platform_.helpers(); }
    void TearDown() override {
        EXPECT_EQ(platform_.problems(), "");
        moduleHelpers = nullptr;
    }
    FakePlatform platform_;
};

TEST_P(PpmCorpus, LoadsAsTheFileSays) {
    const CorpusCase& c = GetParam();
    const std::vector<uint8_t> bytes = ReadData(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    platform_.addFile(c.file, bytes);
    int32_t width = -7, height = -7;
    unsigned char* pixels = ppm_image_load(platform_.shell(), c.file, &width, &height);
    if (!c.loads) {
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_EQ(platform_.journal().count("Helper_Malloc"), 0u);
        if (pixels) Helper_Free(pixels);
        return;
    }
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    const size_t size = static_cast<size_t>(c.width) * c.height * 3;
    std::vector<uint8_t> expected(bytes.begin() + static_cast<long>(c.headerLength), bytes.end());
    expected.resize(size, 0);  // a short file leaves zeros; a long one is cut
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + size), expected);
    Helper_Free(pixels);
}

INSTANTIATE_TEST_SUITE_P(RealFiles, PpmCorpus,
                         ::testing::Values(CorpusCase{"feepP6.ppm", true, 4, 4, 23},
                                           CorpusCase{"feepP68bit.ppm", true, 4, 4, 24},
                                           CorpusCase{"hopper.ppm", true, 128, 128, 53},
                                           CorpusCase{"testorig.ppm", true, 227, 149, 15},
                                           CorpusCase{"16bit_2x1.ppm", true, 2, 1, 13},
                                           // 43 of 300 pixel bytes; "255#" scans as 255.
                                           CorpusCase{"hostile_invalid.1.ppm", true, 10, 10, 14},
                                           CorpusCase{"hostile_invalid.2.ppm", true, 10, 10, 15},
                                           // A maximum of 1000000 and of 0: not looked at.
                                           CorpusCase{"hostile_invalid.3.ppm", true, 10, 10, 18},
                                           CorpusCase{"hostile_invalid.8.ppm", true, 10, 10, 11},
                                           // 0 x 0, -1 x -1, and the whole header on one line.
                                           CorpusCase{"hostile_invalid.5.ppm", false, 0, 0, 0},
                                           CorpusCase{"hostile_invalid.6.ppm", false, 0, 0, 0},
                                           CorpusCase{"hostile_invalid.7.ppm", false, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<CorpusCase>& test) {
                             std::string name = test.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Pixels of the feep picture known from its P3 original: row 0 column 3 is magenta, row 1
// column 1 is (0, 15, 7) at maximum 15 and (0, 255, 119) at 255.
TEST(PpmCorpusPixels, FeepPixelsAtKnownPlaces) {
    FakePlatform platform;
    moduleHelpers = platform.helpers();
    const struct {
        const char* file;
        uint8_t full, seven;
    } kCases[] = {{"feepP6.ppm", 15, 7}, {"feepP68bit.ppm", 255, 119}};
    for (const auto& c : kCases) {
        platform.addFile(c.file, ReadData(c.file));
        int32_t width = 0, height = 0;
        unsigned char* p = ppm_image_load(platform.shell(), c.file, &width, &height);
        ASSERT_NE(p, nullptr) << c.file;
        const unsigned char* r0c3 = p + 3 * 3;
        const unsigned char* r1c1 = p + (4 + 1) * 3;
        EXPECT_EQ(std::vector<int>(r0c3, r0c3 + 3), (std::vector<int>{c.full, 0, c.full}))
            << c.file;
        EXPECT_EQ(std::vector<int>(r1c1, r1c1 + 3), (std::vector<int>{0, c.full, c.seven}))
            << c.file;
        Helper_Free(p);
    }
    EXPECT_EQ(platform.problems(), "");
    moduleHelpers = nullptr;
}

}  // namespace
}  // namespace velkar::test
