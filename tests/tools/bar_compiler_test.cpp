// bar_compiler_test.cpp - test side: the readable .bar source, compiled and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bar_source.h"
#include "bar_writer.h"
#include "formats/bar/resource_file.h"

namespace {

using barc::ParseBarSource;
using barc::WriteBar;

std::optional<formats::ResourceFile> Compile(const std::string& source, std::string* error = nullptr) {
    auto resources = ParseBarSource(source, "test.txt", error);
    if (!resources) return std::nullopt;
    auto bytes = WriteBar(*resources, error);
    if (!bytes) return std::nullopt;
    return formats::ResourceFile::Parse(*bytes, error);
}

TEST(BarCompiler, TextsAndAnImageRoundTrip) {
    const char* source = R"(# comment
text 10 "Velkar 3D"   # trailing comment
text 11 "say \"hi\" \\ \u00E9\n"

image 5001 3 2
  color . none
  color r #FF0000
  color h #00FF0080
  pixels
  r.h
  hr.
end
)";
    std::string error;
    auto file = Compile(source, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->ids(), (std::vector<uint16_t>{10, 11, 5001}));
    EXPECT_EQ(file->text(10), std::u32string(U"Velkar 3D"));
    EXPECT_EQ(file->text(11), std::u32string(U"say \"hi\" \\ \u00E9\n"));
    auto image = file->image(5001);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Four bytes per pixel, top row first. A colour without an alpha part becomes opaque (255),
    // the 80 in #00FF0080 becomes 128, and none gives four zeros.
    const std::vector<uint8_t> expected = {
        255, 0,   0, 255, /**/ 0,   0, 0, 0,   /**/ 0, 255, 0, 128,  // r . h
        0,   255, 0, 128, /**/ 255, 0, 0, 255, /**/ 0, 0,   0, 0};   // h r .
    EXPECT_EQ(image->rgba, expected);
}

TEST(BarCompiler, UnicodeTextKeepsItsCodePoints) {
    // The three bytes are the UTF-8 form of U+25B3, so the reader must give back one code point,
    // not three characters.
    auto file = Compile("text 1 \"Dreieck \xE2\x96\xB3\"\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->text(1), std::u32string(U"Dreieck \u25B3"));
}

TEST(BarCompiler, ReportsTheLineOfEveryMistake) {
    struct Case {
        const char* source;
        const char* where;
    };
    // A mistake within a line is reported at that line, such as the fifth for a surplus pixel row.
    // One that concerns the image as a whole, such as a bad size, too few rows or no end, is
    // reported at the line that opens the image. 65536 is one past the largest 16-bit id.
    const std::vector<Case> cases = {
        {"sound 1 \"x\"\n", "test.txt:1:"},
        {"text 1 \"a\"\ntext 1 \"b\"\n", "test.txt:2:"},
        {"\ntext 65536 \"x\"\n", "test.txt:2:"},
        {"text -1 \"x\"\n", "test.txt:1:"},
        {"text 1 \"open\n", "test.txt:1:"},
        {"text 1 \"a\" b\n", "test.txt:1:"},
        {"text 1 \"\\q\"\n", "test.txt:1:"},
        {"text 1 \"\\u12\"\n", "test.txt:1:"},
        {"text 1 \"\\uD800\"\n", "test.txt:1:"},
        {"text 1 \"\xC0\xAF\"\n", "test.txt:1:"},
        {"text 1\n", "test.txt:1:"},
        {"image 1 2 1\ncolor a #000000\npixels\naaa\nend\n", "test.txt:4:"},
        {"image 1 2 1\ncolor a #000000\npixels\na\nend\n", "test.txt:4:"},
        {"image 1 2 2\ncolor a #000000\npixels\naa\nend\n", "test.txt:1:"},
        {"image 1 1 1\ncolor a #000000\npixels\nb\nend\n", "test.txt:4:"},
        {"image 1 1 1\ncolor a #000000\ncolor a #FFFFFF\npixels\na\nend\n", "test.txt:3:"},
        {"image 1 1 1\ncolor a #00000\npixels\na\nend\n", "test.txt:2:"},
        {"image 1 1 1\ncolor a #GG0000\npixels\na\nend\n", "test.txt:2:"},
        {"image 1 0 1\npixels\nend\n", "test.txt:1:"},
        {"image 1 513 1\npixels\nend\n", "test.txt:1:"},
        {"image 1 1 1\ncolor a #000000\npixels\na\n", "test.txt:1:"},
        {"image 1 1 1\ncolor a #000000\n", "test.txt:1:"},
        {"image 1 1 1\ncolor a #000000\npixels\na\na\nend\n", "test.txt:5:"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseBarSource(c.source, "test.txt", &error)) << c.source;
        // rfind with position 0 matches only at the start, so the message has to begin with the
        // file and line.
        EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.source << " -> " << error;
    }
}

TEST(BarCompiler, WriterRefusesAnIdUsedTwice) {
    std::vector<barc::BarResource> resources(2);
    // Built by hand because the parser already refuses a repeated id, so source text could not
    // bring one to the writer.
    resources[0].id = resources[1].id = 7;
    std::string error;
    EXPECT_FALSE(WriteBar(resources, &error));
    EXPECT_NE(error.find("7"), std::string::npos);
}

TEST(BarCompiler, TheTriangleMenuSourceHasItsThreeResources) {
    std::ifstream in(VELKAR_01_BAR_SOURCE);
    ASSERT_TRUE(in) << VELKAR_01_BAR_SOURCE;
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto file = Compile(source, &error);
    ASSERT_TRUE(file) << error;
    // Checks the ids and that the texts are not empty, leaving their wording free to change.
    auto title = file->text(10);
    auto item = file->text(11);
    ASSERT_TRUE(title);
    ASSERT_TRUE(item);
    EXPECT_FALSE(title->empty());
    EXPECT_FALSE(item->empty());
    auto icon = file->image(5001);
    ASSERT_TRUE(icon);
    // An icon that fits a menu row of a 176x220 screen.
    EXPECT_LE(icon->width, 32);
    EXPECT_LE(icon->height, 32);
}

}  // namespace
