// bar_resource_file_test.cpp - test side: the .bar reader on hand-made bytes.
//
// The files are laid out byte by byte here, not by the bar compiler, so a fault shared by the
// writer and the reader cannot hide.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/bar/resource_file.h"

namespace {

using formats::ResourceFile;

// Collects resources and lays them out as a file image: an 8-byte header, a 12-byte directory
// record per entry, then the data blocks in the same order. Numbers are written low byte first. It
// checks nothing, so tests can build files that the reader must refuse.
struct BarBuilder {
    struct Entry {
        uint16_t id, kind;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> entries;
    uint16_t version = 1;

    BarBuilder& text(uint16_t id, const std::string& utf8) {
        entries.push_back({id, 1, std::vector<uint8_t>(utf8.begin(), utf8.end())});
        return *this;
    }
    // Puts width and height, two bytes each, before the pixels. The pixel count is not compared
    // with w * h * 4.
    BarBuilder& image(uint16_t id, uint16_t w, uint16_t h, std::vector<uint8_t> rgba) {
        std::vector<uint8_t> d = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
        d.insert(d.end(), rgba.begin(), rgba.end());
        entries.push_back({id, 2, d});
        return *this;
    }
    BarBuilder& raw(uint16_t id, uint16_t kind, std::vector<uint8_t> data) {
        entries.push_back({id, kind, std::move(data)});
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out = {'V',
                                    'B',
                                    'A',
                                    'R',
                                    uint8_t(version),
                                    uint8_t(version >> 8),
                                    uint8_t(entries.size()),
                                    uint8_t(entries.size() >> 8)};
        // Offsets count from the start of the file, so the first block begins right after the
        // directory. With three entries that is 8 + 12 * 3 = 44.
        uint32_t offset = uint32_t(8 + 12 * entries.size());
        for (const Entry& e : entries) {
            uint32_t len = uint32_t(e.data.size());
            // Record layout: id at byte 0, kind at 2, offset at 4, length at 8. The patches in
            // BrokenFiles rely on these positions.
            uint8_t dir[12] = {uint8_t(e.id),         uint8_t(e.id >> 8),    uint8_t(e.kind),
                               uint8_t(e.kind >> 8),  uint8_t(offset),       uint8_t(offset >> 8),
                               uint8_t(offset >> 16), uint8_t(offset >> 24), uint8_t(len),
                               uint8_t(len >> 8),     uint8_t(len >> 16),    uint8_t(len >> 24)};
            out.insert(out.end(), dir, dir + 12);
            offset += len;
        }
        for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
        return out;
    }
};

// Overwrites four existing bytes, low byte first, without growing the vector, so at + 3 must lie
// inside it.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// The blocks take 6, 9 and 12 bytes and start at 44, 50 and 59, which makes a file of 71 bytes.
std::vector<uint8_t> ValidFile() {
    return BarBuilder()
        .text(10, "Velkar")
        .text(11, "Tri\xC3\xA2ngle")  // a two-byte sequence
        .image(5001, 2, 1, {255, 0, 0, 255, 0, 0, 255, 128})
        .bytes();
}

TEST(ResourceFile, ReadsTextsAndImages) {
    auto file = ResourceFile::Parse(ValidFile());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 3u);
    EXPECT_EQ(file->ids(), (std::vector<uint16_t>{10, 11, 5001}));
    EXPECT_EQ(file->text(10), std::u32string(U"Velkar"));
    EXPECT_EQ(file->text(11), std::u32string(U"Tri\u00E2ngle"));
    auto image = file->image(5001);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(image->rgba, (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
}

TEST(ResourceFile, KindAndIdMustBothMatch) {
    auto file = ResourceFile::Parse(ValidFile());
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->image(10));
    EXPECT_FALSE(file->text(5001));
    EXPECT_FALSE(file->text(12));
    EXPECT_FALSE(file->image(5002));
}

TEST(ResourceFile, EmptyDirectoryIsAFileWithNothingInIt) {
    auto file = ResourceFile::Parse(BarBuilder().bytes());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(), 0u);
    EXPECT_FALSE(file->text(10));
}

struct BrokenFile {
    const char* what;
    std::vector<uint8_t> bytes;
};

// The patched cases each start from a fresh copy of the valid file and spoil one thing, so a
// rejection can be traced to that fault.
std::vector<BrokenFile> BrokenFiles() {
    std::vector<BrokenFile> cases;
    std::vector<uint8_t> valid = ValidFile();
    cases.push_back({"empty", {}});
    cases.push_back({"shorter than the header", {'V', 'B', 'A', 'R', 1, 0, 0}});
    auto magic = valid;
    magic[0] = 'X';
    cases.push_back({"bad magic", magic});
    BarBuilder v2;
    v2.version = 2;
    cases.push_back({"version 2", v2.text(1, "x").bytes()});
    auto count = valid;
    // The directory alone would need 8 + 12 * 65535 = 786428 bytes.
    count[6] = 0xFF, count[7] = 0xFF;  // 65535 entries in a file of a few bytes
    cases.push_back({"directory past the end", count});
    auto inHeader = valid;
    PutU32(inHeader, 8 + 4, 4);  // first entry's data inside the header
    cases.push_back({"data inside the directory", inHeader});
    auto pastEnd = valid;
    PutU32(pastEnd, 8 + 8, 1000);  // first entry's length past the end
    cases.push_back({"data past the end", pastEnd});
    auto wraps = valid;
    // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which lies below the file size of 71. An end check on
    // a 32-bit sum would therefore accept this block.
    PutU32(wraps, 8 + 4, 0xFFFFFFF0u);  // offset + length wraps round in 32 bits
    PutU32(wraps, 8 + 8, 0x20);
    cases.push_back({"offset plus length wraps", wraps});
    cases.push_back({"unknown kind", BarBuilder().raw(1, 7, {1, 2}).bytes()});
    cases.push_back({"kind zero", BarBuilder().raw(1, 0, {}).bytes()});
    // The two entries differ in kind, yet the shared id alone must be enough for rejection.
    cases.push_back(
        {"id used twice", BarBuilder().text(10, "a").image(10, 1, 1, {0, 0, 0, 0}).bytes()});
    return cases;
}

TEST(ResourceFile, RejectsEveryBrokenDirectory) {
    for (const BrokenFile& c : BrokenFiles()) {
        std::string why;
        auto file = ResourceFile::Parse(c.bytes, &why);
        EXPECT_FALSE(file) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(ResourceFile, RejectsEveryTruncationOfAValidFile) {
    std::vector<uint8_t> valid = ValidFile();
    // The last block ends exactly at the end of the file, so even the cut to 70 bytes leaves a
    // directory record pointing past the end.
    for (size_t n = 0; n < valid.size(); ++n) {
        // A copy of exactly n bytes, so that a read past them is a read past the allocation.
        std::vector<uint8_t> head(valid.begin(), valid.begin() + long(n));
        EXPECT_FALSE(ResourceFile::Parse(head.data(), head.size())) << n << " bytes";
    }
    EXPECT_TRUE(ResourceFile::Parse(valid));
}

TEST(ResourceFile, NullDataIsAnEmptyInput) { EXPECT_FALSE(ResourceFile::Parse(nullptr, 100)); }

// Faulty content, unlike a faulty directory, must not fail the whole parse: only the lookup of id
// 20 comes back empty, while id 10 still reads.
TEST(ResourceFile, ABadResourceIsMissingAndTheOthersStay) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint16_t kind;
    };
    // Kind 1 cases hold malformed UTF-8: C0 AF is a two-byte form of 0x2F, ED A0 80 gives U+D800,
    // and F4 90 80 80 gives U+110000. In the kind 2 cases, 0x01, 0x02 is a width of 513, and a 1x1
    // image needs exactly 4 + 4 = 8 bytes, so 7 and 9 both fail.
    const std::vector<Case> cases = {
        {"overlong slash", {0xC0, 0xAF}, 1},
        {"surrogate", {0xED, 0xA0, 0x80}, 1},
        {"cut sequence", {'a', 0xE2, 0x82}, 1},
        {"beyond U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, 1},
        {"stray continuation", {0x80}, 1},
        {"five-byte lead", {0xF8, 0x88, 0x80, 0x80, 0x80}, 1},
        {"image without its header", {1, 0, 1}, 2},
        {"image of width 0", {0, 0, 1, 0}, 2},
        {"image wider than 512", {0x01, 0x02, 1, 0, 0, 0, 0, 0}, 2},
        {"image one byte short", {1, 0, 1, 0, 0, 0, 0}, 2},
        {"image one byte long", {1, 0, 1, 0, 0, 0, 0, 0, 0}, 2},
        {"image 512x512 with no pixels", {0, 2, 0, 2}, 2},
    };
    for (const Case& c : cases) {
        auto bytes = BarBuilder().text(10, "ok").raw(20, c.kind, c.data).bytes();
        auto file = ResourceFile::Parse(bytes);
        ASSERT_TRUE(file) << c.what;
        EXPECT_EQ(file->text(10), std::u32string(U"ok")) << c.what;
        EXPECT_FALSE(file->text(20)) << c.what;
        EXPECT_FALSE(file->image(20)) << c.what;
    }
}

TEST(ResourceFile, TextLongerThanTheLimitIsMissing) {
    // Checks both sides of the boundary: exactly the limit is accepted, one more is not. The text
    // is ASCII, so its byte and character counts are equal.
    std::string limit(formats::bar::kMaxTextLength, 'x');
    auto file = ResourceFile::Parse(BarBuilder().text(1, limit).text(2, limit + "x").bytes());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->text(1));
    EXPECT_FALSE(file->text(2));
}

TEST(DecodeUtf8, DecodesEverySequenceLength) {
    // Sequences of one, two, three and four bytes: 10 bytes in, 4 code points out.
    const std::string s = "A\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    auto decoded = formats::DecodeUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, std::u32string(U"A\u00E9\u20AC\U0001D11E"));
}

}  // namespace
