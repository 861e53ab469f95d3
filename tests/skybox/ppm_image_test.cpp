// ppm_image_test.cpp - test side: the PPM reader on files made in the test, on the fake platform.
//
// Each case is a whole file in the fake folder; the reader runs through the platform's file
// manager, File_Read and allocator, and the fake reports anything left held or freed wrongly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "frame/helpers.h"
#include "skybox/ppm_image.h"

namespace velkar::test {
namespace {

// Six bytes are two RGB pixels, exactly what a 2 x 1 header promises. None of them is zero, so
// bytes read from the file can be told apart from the zeros of a fresh buffer.
const std::string kPixels = std::string("\x0A\x14\x1E\x28\x32\x3C", 6);  // 10 20 30 40 50 60

// Gives each test its own fake platform and points the global helper table at it, because the
// reader is linked in directly and there is no module load to set that pointer.
class PpmImage : public ::testing::Test {
  protected:
    void SetUp() override { moduleHelpers = platform_.helpers(); }
    void TearDown() override {
        // Checked in the teardown so that a file, file manager or buffer left held fails whichever
        // test left it. The pointer is cleared next, since platform_ dies with the fixture and the
        // global would otherwise dangle.
        EXPECT_EQ(platform_.problems(), "");
        moduleHelpers = nullptr;
    }

    // Load "image.ppm" holding bytes; width and height start at -7 so that a write shows.
    unsigned char* load(const std::string& bytes) {
        // The table tests call this once per row with the same name, so each row relies on addFile
        // replacing the contents stored before.
        platform_.addFile("image.ppm", bytes);
        width_ = height_ = -7;
        return ppm_image_load(platform_.shell(), "image.ppm", &width_, &height_);
    }
    // The buffer's bytes, then the buffer given back.
    std::string take(unsigned char* pixels, size_t size) {
        // The copy is made before the buffer is freed, and with an explicit size, because pixel
        // data may hold zero bytes that would end a C string early.
        std::string out(reinterpret_cast<const char*>(pixels), size);
        Helper_Free(pixels);
        return out;
    }
    // A refusal means four things together: a null result, both sizes untouched, no allocation
    // even tried, and nothing logged. The last two set it apart from a failed allocation, which
    // does log.
    void expectRefused(const std::string& bytes, const char* why) {
        // The journal keeps growing over the rows of a table, so only entries from this index on
        // belong to this load.
        const size_t mark = platform_.journal().size();
        unsigned char* pixels = load(bytes);
        EXPECT_EQ(pixels, nullptr) << why;
        // A buffer returned by mistake is still given back, so that the teardown does not report a
        // leak on top of the real failure.
        if (pixels) Helper_Free(pixels);
        EXPECT_EQ(width_, -7) << why;
        EXPECT_EQ(height_, -7) << why;
        EXPECT_EQ(platform_.journal().count("Helper_Malloc", mark), 0u) << why;
        EXPECT_TRUE(platform_.journal().log(mark).empty()) << why;
    }

    FakePlatform platform_;
    int32_t width_ = 0, height_ = 0;
};

TEST_F(PpmImage, ReadsTheTwoByOneFile) {
    const size_t mark = platform_.journal().size();
    unsigned char* pixels = load("P6\n2 1\n255\n" + kPixels);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width_, 2);
    EXPECT_EQ(height_, 1);
    // One allocation of exactly the pixel bytes, tagged with the reader's file and line.
    auto allocations = platform_.journal().named("Helper_Malloc", mark);
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].args, (std::vector<int64_t>{6}));
    EXPECT_EQ(allocations[0].strings[0].rfind("ppm_image.cpp:", 0), 0u)
        << allocations[0].strings[0];
    // The header byte by byte, then the pixels in one read of width x height x 3.
    auto reads = platform_.journal().named("File_Read", mark);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().args, (std::vector<int64_t>{6}));
    for (size_t i = 0; i + 1 < reads.size(); ++i)
        EXPECT_EQ(reads[i].args, (std::vector<int64_t>{1}));
    // The header is 3 + 4 + 4 = 11 bytes, read one at a time so that nothing past the last line
    // feed is consumed; with the single pixel read that makes 12 calls.
    EXPECT_EQ(reads.size(), std::string("P6\n2 1\n255\n").size() + 1);
    EXPECT_EQ(take(pixels, 6), kPixels);
    EXPECT_TRUE(platform_.journal().log(mark).empty());
}

// The reader looks at line structure and leading numbers only: the magic text is not compared, the
// maximum is not used, and text after the numbers on a line is passed over. Comments are skipped
// only where they begin a line.
TEST_F(PpmImage, HeaderVariantsReadTheSame) {
    const struct {
        const char* name;
        std::string header;
    } kCases[] = {
        {"comments in the three places",
         "# before the magic\nP6\n# before the size\n2 1\n#before the maximum\n255\n"},
        {"several comments in a row", "#\n# two\nP6\n2 1\n#\n#\n255\n"},
        {"CR LF line ends", "P6\r\n2 1\r\n255\r\n"},
        {"CR LF with comments", "#c\r\nP6\r\n# c\r\n2 1\r\n255\r\n"},
        {"P3 magic, still read raw", "P3\n2 1\n255\n"},
        {"any magic text", "hello world\n2 1\n255\n"},
        {"maximum 65535, samples still bytes", "P6\n2 1\n65535\n"},
        {"a '#' after the numbers", "P6\n2 1 # size\n255 # max\n"},
        {"tabs and extra blanks", "P6\n  2\t 1  \n255\n"},
        {"an empty magic line", "\n2 1\n255\n"},
        {"a maximum line without a number", "P6\n2 1\nmax\n"},
        {"a 255-character magic line", std::string(255, 'P') + "\n2 1\n255\n"},
    };
    for (const auto& c : kCases) {
        // The extra text after the pixels shows that the buffer's size comes from the header and
        // not from the file's length.
        unsigned char* pixels = load(c.header + kPixels + "trailing bytes are ignored");
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(width_, 2) << c.name;
        EXPECT_EQ(height_, 1) << c.name;
        EXPECT_EQ(take(pixels, 6), kPixels) << c.name;
    }
}

TEST_F(PpmImage, NoCommentSkippingAfterTheMaximum) {
    // The byte after the maximum's line feed is pixel data, even a '#'.
    unsigned char* pixels = load("P6\n2 1\n255\n#\x01\x02\x03\x04\x05");
    ASSERT_NE(pixels, nullptr);
    // Had the '#' been taken for a comment, the reader would have searched for a line feed that
    // the data does not hold, and the load would have failed.
    EXPECT_EQ(take(pixels, 6), std::string("#\x01\x02\x03\x04\x05"));
}

TEST_F(PpmImage, SixteenBitSamplesComeOutAsTheirFirstBytes) {
    const std::string data = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C";
    unsigned char* pixels = load("P6\n2 1\n65535\n" + data);
    ASSERT_NE(pixels, nullptr);
    // At two bytes a sample the file holds 12 bytes, but the reader still takes 2 x 1 x 3 = 6. The
    // result is the first six bytes in a row, 1 to 6, and not the leading byte of each sample (1,
    // 3, 5, 7, 9, 11).
    EXPECT_EQ(take(pixels, 6), data.substr(0, 6));
}

TEST_F(PpmImage, HalfTheDataLeavesTheRestAsAllocated) {
    // 2 x 2 pixels promise 12 bytes; the file holds 6.
    unsigned char* pixels = load("P6\n2 2\n255\n" + kPixels);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width_, 2);
    EXPECT_EQ(height_, 2);
    // A short pixel read is no failure: the load succeeds with the full promised size, and the
    // last 6 of the 12 bytes keep the zeros that the allocator put there.
    EXPECT_EQ(take(pixels, 12), kPixels + std::string(6, '\0'));
}

TEST_F(PpmImage, MissingFileLeavesEverythingAlone) {
    platform_.addFile("other.ppm", "P6\n2 1\n255\n" + kPixels);
    int32_t width = 11, height = 12;
    const size_t mark = platform_.journal().size();
    EXPECT_EQ(ppm_image_load(platform_.shell(), "image.ppm", &width, &height), nullptr);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 12);
    EXPECT_TRUE(platform_.journal().log(mark).empty());
    EXPECT_EQ(platform_.journal().count("Helper_Malloc", mark), 0u);
    auto opens = platform_.journal().named("FileMgr_OpenFile", mark);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].strings[0], "image.ppm");
    EXPECT_EQ(opens[0].args, (std::vector<int64_t>{1}));
}

TEST_F(PpmImage, NoFileManagerNoLoad) {
    // With no file manager to be had, the reader must stop before any open; the file is there, so
    // its absence cannot be the reason for the null.
    platform_.failCreate(ClsFileMgr);
    int32_t width = 11, height = 12;
    platform_.addFile("image.ppm", "P6\n2 1\n255\n" + kPixels);
    const size_t mark = platform_.journal().size();
    EXPECT_EQ(ppm_image_load(platform_.shell(), "image.ppm", &width, &height), nullptr);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 12);
    EXPECT_TRUE(platform_.journal().log(mark).empty());
    EXPECT_EQ(platform_.journal().count("FileMgr_OpenFile", mark), 0u);
}

TEST_F(PpmImage, AllocationFailureIsLoggedAndGivesBackTheFile) {
    // A load allocates once, for the pixels, so the failure set up here can only hit that buffer.
    platform_.failAllocation(1);
    const size_t mark = platform_.journal().size();
    unsigned char* pixels = load("P6\n2 1\n255\n" + kPixels);
    EXPECT_EQ(pixels, nullptr);
    // The sizes are stored only after the allocation has succeeded, so a caller never sees a width
    // and height without pixels to go with them.
    EXPECT_EQ(width_, -7);
    EXPECT_EQ(height_, -7);
    EXPECT_EQ(platform_.journal().log(mark),
              (std::vector<std::string>{"texture allocation failed"}));
    // Nothing read past the header once the allocation failed.
    EXPECT_EQ(platform_.journal().named("File_Read", mark).back().args, (std::vector<int64_t>{1}));
}

// The limit is on the byte count: 715827883 x 3 = 2147483649, two more than a signed 32-bit value
// holds. 65536 x 65536 is 2^32, which would wrap to 0, and 4294967298 is 2^32 + 2, which would
// pass for a width of 2 if cut to 32 bits. Two negative sides must be caught one by one, since
// their product is positive.
TEST_F(PpmImage, RefusesHeadersThatCannotDescribeTheBuffer) {
    const struct {
        const char* why;
        std::string bytes;
    } kCases[] = {
        {"empty file", ""},
        {"end of file in the magic line", "P6"},
        {"end of file in the size line", "P6\n2 1"},
        {"end of file in the maximum line", "P6\n2 1\n255"},
        {"end of file in a comment", "P6\n# no end"},
        {"only comments", "#a\n#b\n#c\n"},
        {"a 256-character magic line", std::string(256, 'P') + "\n2 1\n255\n" + kPixels},
        {"a 300-character comment", "#" + std::string(299, 'c') + "\nP6\n2 1\n255\n" + kPixels},
        {"a size line of one number", "P6\n2\n255\n" + kPixels},
        {"a size line of words", "P6\nwide high\n255\n" + kPixels},
        {"an empty size line", "P6\n\n255\n" + kPixels},
        {"size on the magic line", "P6 2 1 255\n" + kPixels},
        {"width 0", "P6\n0 1\n255\n" + kPixels},
        {"height 0", "P6\n2 0\n255\n" + kPixels},
        {"negative width", "P6\n-2 1\n255\n" + kPixels},
        {"negative height", "P6\n2 -1\n255\n" + kPixels},
        {"both negative, product positive", "P6\n-2 -1\n255\n" + kPixels},
        {"65536 x 65536 overflows 32 bits", "P6\n65536 65536\n255\n" + kPixels},
        {"product just past 2^31 - 1", "P6\n715827883 1\n255\n" + kPixels},
        {"height times row just past 2^31 - 1", "P6\n1 715827883\n255\n" + kPixels},
        {"width beyond 32 bits whose low bits are 2", "P6\n4294967298 1\n255\n" + kPixels},
        {"height beyond 64 bits", "P6\n2 99999999999999999999999\n255\n" + kPixels},
    };
    for (const auto& c : kCases) expectRefused(c.bytes, c.why);
}

TEST_F(PpmImage, LargestAcceptedSizeIsAskedOfTheAllocator) {
    // 715827882 x 1 x 3 = 2147483646 bytes, the largest that fits: the reader asks for exactly
    // that (and the fake allocator refuses, so nothing that large is made).
    platform_.failAllocation(1);
    const size_t mark = platform_.journal().size();
    EXPECT_EQ(load("P6\n715827882 1\n255\n" + kPixels), nullptr);
    auto allocations = platform_.journal().named("Helper_Malloc", mark);
    ASSERT_EQ(allocations.size(), 1u);
    // The journal records the size asked for even though the request fails, which makes the edge
    // testable without two gigabytes of memory.
    EXPECT_EQ(allocations[0].args, (std::vector<int64_t>{2147483646}));
    EXPECT_EQ(platform_.journal().log(mark),
              (std::vector<std::string>{"texture allocation failed"}));
}

// The line reader alone: what lands in the buffer, and where it stops.
TEST_F(PpmImage, ReadLineStopsAtTheBufferAndAtTheEnd) {
    // The result and the text are checked separately, because a failed read still leaves the
    // characters gathered so far in the buffer.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string line;
    };
    const Case kCases[] = {
        {"plain line", "abc\nrest", true, "abc"},
        {"comment skipped", "#x\n# y\nabc\n", true, "abc"},
        {"CR kept", "abc\r\n", true, "abc\r"},
        {"empty line", "\nabc\n", true, ""},
        {"255 characters fit", std::string(255, 'a') + "\n", true, std::string(255, 'a')},
        {"256 characters do not", std::string(256, 'a') + "\n", false, std::string(255, 'a')},
        {"end of file", "abc", false, "abc"},
        {"nothing at all", "", false, ""},
    };
    for (const auto& c : kCases) {
        platform_.addFile("line.txt", c.bytes);
        void* object = nullptr;
        ASSERT_EQ(Shell_CreateInstance(platform_.shell(), ClsFileMgr, &object), 0);
        auto* fileMgr = static_cast<FileMgr*>(object);
        File* file = FileMgr_OpenFile(fileMgr, "line.txt", FileModeRead);
        ASSERT_NE(file, nullptr);
        // A guard past the buffer's 256 bytes shows any write beyond it.
        std::vector<char> buffer(PpmLineBufferSize + 16, '\x55');
        EXPECT_EQ(ppm_image_read_line(file, buffer.data()), c.ok) << c.name;
        // What a failed read leaves is still zero-terminated inside the buffer.
        EXPECT_EQ(std::string(buffer.data()), c.line) << c.name;
        // The fill value is not zero, so a terminator written one place too far shows as well. In
        // the 256-character row, 255 characters and the terminator use up the buffer exactly.
        for (size_t i = PpmLineBufferSize; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], '\x55') << c.name << ": written past the buffer at " << i;
        // The line reader only borrows the file, so the test gives back both objects itself;
        // otherwise the teardown would report them as held.
        Object_Release(file);
        Object_Release(fileMgr);
    }
}

}  // namespace
}  // namespace velkar::test
