// tga_image_test.cpp - test side: the TGA reader and its pixel operations on the fake platform.
//
// tga_image is linked in directly; its platform calls (file manager, files, allocator) reach
// the fake platform through the module-wide helper table, which this test program defines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cube/tga_image.h"
#include "fake_platform.h"
#include "tga_bytes.h"

// Each test here builds a TGA file in memory, gives it to a fake platform, has a tga_image load
// it, and then checks the pixels, the labels and the platform's journal of calls. The variable
// below is the one piece of state shared between tests: the fixture points it at its own platform
// before the test body runs and clears it afterwards, so images have to be gone by then. The load
// tests come first and pin down what is accepted, cut or refused; the in-place operations and
// packed conversions then start from such a loaded image. Tests with a table of cases derive from
// the same fixture, so its closing checks apply to them too.
const HelperFuncs* moduleHelpers = nullptr;  // what tga_image.cpp's Helper_* calls reach

namespace velkar::test {
namespace {

// Fixture with one fake platform and one empty image per test. Tests that need a second, untouched
// image replace the pointer, which destroys the first one while the platform is still in place.
class TgaImageTest : public ::testing::Test {
  protected:
    void SetUp() override { moduleHelpers = platform.helpers(); }
    // The order matters: the image goes first, because its destructor gives the pixel block back
    // through moduleHelpers. The leak checks come next, and the pointer is cleared last. Tests
    // named after releasing a file or manager can therefore leave that check to this method.
    void TearDown() override {
        image.reset();
        EXPECT_EQ(platform.liveObjects("File"), 0u);
        EXPECT_EQ(platform.liveObjects("FileMgr"), 0u);
        EXPECT_EQ(platform.problems(), "");
        moduleHelpers = nullptr;
    }

    // Loads into the current image without making a new one, so calling it twice tests a reload.
    // The file name is the same each time and the new bytes take the place of the old.
    bool Load(const Bytes& file) {
        platform.addFile("test.tga", file);
        return image->load("test.tga");
    }
    // Copies the buffer so that it can be compared after the image changes or goes away. The
    // result is empty both when there is no buffer and when the buffer holds zero bytes; tests
    // that must tell these apart ask get_pixels directly.
    Bytes Pixels() const {
        const uint8_t* p = image->get_pixels();
        return p ? Bytes(p, p + image->get_byte_size()) : Bytes();
    }
    // Counts allocation calls since the test began, including blocks already given back;
    // heldBlocks tells what is still allocated.
    size_t Mallocs() { return platform.journal().count("Helper_Malloc"); }

    FakePlatform platform;
    // Must stay below platform: the initialiser uses platform.shell(), and members are destroyed
    // in reverse order. The constructor runs before SetUp, so moduleHelpers is still null at that
    // point.
    std::unique_ptr<tga_image> image = std::make_unique<tga_image>(platform.shell());
};

// --- loading --------------------------------------------------------------------------------

TEST_F(TgaImageTest, Uncompressed24BitLoadsAsRgbInRgbOrder) {
    // 2 x 2, B, G, R in the file.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(2).depth(24),
                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})));
    EXPECT_EQ(image->get_width(), 2);
    EXPECT_EQ(image->get_height(), 2);
    EXPECT_EQ(image->get_bits_per_pixel(), 24);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(image->get_type(), static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    // 2 x 2 pixels of 3 bytes give 12, with no padding at the row ends.
    EXPECT_EQ(image->get_byte_size(), 12u);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST_F(TgaImageTest, Uncompressed32BitLoadsAsRgbaInRgbaOrder) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(1).depth(32), {1, 2, 3, 4, 5, 6, 7, 8})));
    EXPECT_EQ(image->get_bits_per_pixel(), 32);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(image->get_byte_size(), 8u);
    // Only bytes 0 and 2 of each pixel trade places; alpha stays fourth, so 1, 2, 3, 4 becomes 3,
    // 2, 1, 4.
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 4, 7, 6, 5, 8}));
}

TEST_F(TgaImageTest, PixelBufferComesFromThePlatformAllocatorTaggedWithTheReader) {
    // 3 x 1 pixels of 3 bytes make a byte_size of 9, so the single block asked for has 10 bytes.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(3).height(1), Bytes(9, 7))));
    auto mallocs = platform.journal().named("Helper_Malloc");
    ASSERT_EQ(mallocs.size(), 1u);
    EXPECT_EQ(mallocs[0].args[0], 10);  // byte_size + 1
    // rfind with position 0 tests the prefix alone, so whatever follows the colon may change
    // without breaking the test.
    EXPECT_EQ(mallocs[0].strings[0].rfind("tga_image.cpp:", 0), 0u) << mallocs[0].strings[0];
    // The file, then the file manager, given back before load returns.
    auto releases = platform.journal().named("Object_Release");
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].strings[0], "File");
    EXPECT_EQ(releases[1].strings[0], "FileMgr");
    image->free_pixels();
    EXPECT_EQ(image->get_pixels(), nullptr);
    EXPECT_TRUE(platform.heldBlocks().empty());
}

TEST_F(TgaImageTest, FileNameGoesToTheFileManagerUnchangedForReading) {
    platform.addFile("velkar_02_t0.tga", TgaFile(TgaHeader(), {0, 0, 0}));
    ASSERT_TRUE(image->load("velkar_02_t0.tga"));
    auto opens = platform.journal().named("FileMgr_OpenFile");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].strings[0], "velkar_02_t0.tga");
    EXPECT_EQ(opens[0].args[0], 1);
}

TEST_F(TgaImageTest, RunLengthFileEqualsItsUncompressedTwin) {
    const Bytes a = {10, 20, 30}, b = {40, 50, 60}, c = {70, 80, 90};
    // 4 x 2: a a a b / c a b c
    const Bytes raw = Concat({a, a, a, b, c, a, b, c});
    // A packet byte with the high bit set is a run, without it a list of raw values; the low seven
    // bits hold the count minus one. 0x82 is thus a run of 3 and 0x04 a list of 5, together the 8
    // pixels of 4 x 2. The raw packet starts at the last pixel of the first row and carries on
    // into the second.
    const Bytes packets = Concat({{0x82}, a, {0x04}, b, c, a, b, c});
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(2).width(4).height(2), raw)));
    const Bytes fromRaw = Pixels();
    const uint32_t format = image->get_format();
    // A new image makes sure that nothing left by the raw load can make the run-length result look
    // right.
    image = std::make_unique<tga_image>(platform.shell());
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(10).width(4).height(2), packets)));
    EXPECT_EQ(Pixels(), fromRaw);
    EXPECT_EQ(image->get_format(), format);
    EXPECT_EQ(image->get_bits_per_pixel(), 24);
    EXPECT_EQ(image->get_byte_size(), 24u);
}

TEST_F(TgaImageTest, RunLength32BitValuesCarryFourBytes) {
    const Bytes a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
    // 0x81 repeats the four bytes of a twice and 0x00 takes b once, which fills the three pixels.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(10).width(3).height(1).depth(32),
                             Concat({{0x81}, a, {0x00}, b}))));
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8}));
}

// One run-length image of a single 24-bit row, so width is also the number of pixels the packets
// have to fill.
struct PacketCase {
    const char* name;
    uint16_t width;
    Bytes packets;  // after the header
    Bytes pixels;   // expected buffer after the load (R, G, B)
};

class TgaPacketTest : public TgaImageTest, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(TgaPacketTest, DecodesToTheExpectedPixels) {
    const PacketCase& c = GetParam();
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(10).width(c.width).height(1), c.packets)));
    EXPECT_EQ(Pixels(), c.pixels);
}

// The lambda at the end names each test after its case, so names have to be unique and made of
// letters, digits or underscores. Packet values are written B, G, R and expected pixels R, G, B:
// 3, 2, 1 in a packet is 1, 2, 3 in the buffer.
INSTANTIATE_TEST_SUITE_P(
    Packets, TgaPacketTest,
    ::testing::Values(
        // 0xFF: one value repeated 128 times.
        PacketCase{"Run128", 128, {0xFF, 3, 2, 1}, Repeat({1, 2, 3}, 128)},
        // 0x7F: 128 values in turn.
        PacketCase{"Raw128", 128, Concat({{0x7F}, Repeat({9, 8, 7, 6, 5, 4}, 64)}),
                   Repeat({7, 8, 9, 4, 5, 6}, 64)},
        // 0x80 and 0x00: one pixel each.
        PacketCase{"SingleRunThenSingleRaw", 2, {0x80, 3, 2, 1, 0x00, 6, 5, 4}, {1, 2, 3, 4, 5, 6}},
        // A run that reaches past the end is cut at byte_size.
        PacketCase{"OverlongRunIsCut", 2, {0xFF, 3, 2, 1}, {1, 2, 3, 1, 2, 3}},
        // A raw packet that reaches past the end needs only the values that fit.
        PacketCase{"OverlongRawIsCut", 1, {0x7F, 3, 2, 1}, {1, 2, 3}},
        // Packets run across row ends as the file has them.
        PacketCase{
            "RunOverTwoRows", 3, {0x81, 3, 2, 1, 0x80, 6, 5, 4}, {1, 2, 3, 1, 2, 3, 4, 5, 6}}),
    [](const ::testing::TestParamInfo<PacketCase>& test) { return test.param.name; });

TEST_F(TgaImageTest, OverlongPacketNeverWritesPastTheBuffer) {
    // 1 x 1 of 5-byte pixels: packet values are 3 bytes, so a second value would end at byte 6
    // of a 5-byte buffer; the spare sixth byte stays untouched as well.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(10).width(1).height(1).depth(40), {0xFF, 1, 2, 3})));
    // Depth 40 gives 40 / 8 = 5 bytes for the one pixel. This has to hold before index 5 below can
    // mean the spare byte.
    ASSERT_EQ(image->get_byte_size(), 5u);
    // The run repeats 1, 2, 3 and is cut after five bytes: 1, 2, 3, 1, 2. Exchanging red and blue
    // turns the first three into 3, 2, 1, and the two bytes of the cut value stay as they are.
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 1, 2}));
    // Index 5 lies beyond byte_size but inside the block, which is allocated one byte larger.
    EXPECT_EQ(image->get_pixels()[5], 0);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGBA));
}

// The payload has all 5 x 7 = 35 bytes, so the refusal comes from the depth and not from missing
// data. Width and height are already taken over by then, which means a failed load can still
// change the size.
TEST_F(TgaImageTest, GreyscaleWithDepth8IsRefusedButSetsTheSize) {
    for (uint8_t type : {3, 11}) {
        SCOPED_TRACE(type);
        image = std::make_unique<tga_image>(platform.shell());
        EXPECT_FALSE(
            Load(TgaFile(TgaHeader().type(type).width(5).height(7).depth(8), Bytes(35, 0x55))));
        EXPECT_EQ(image->get_pixels(), nullptr);
        EXPECT_EQ(image->get_width(), 5);
        EXPECT_EQ(image->get_height(), 7);
    }
    // Counts over both rounds: the depth is refused before a buffer is asked for.
    EXPECT_EQ(Mallocs(), 0u);
}

TEST_F(TgaImageTest, GreyscaleWithDepth24IsLabelledLuminanceAndNotSwapped) {
    ASSERT_TRUE(
        Load(TgaFile(TgaHeader().type(3).width(2).height(1).depth(24), {1, 2, 3, 4, 5, 6})));
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_LUMINANCE));
    // The label says 8 bits while the buffer holds 3 bytes a pixel, 2 x 1 x 3 = 6. Work out a
    // row's length from byte_size and height, not from get_bits_per_pixel.
    EXPECT_EQ(image->get_bits_per_pixel(), 8);
    EXPECT_EQ(image->get_byte_size(), 6u);
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 5, 6}));

    image = std::make_unique<tga_image>(platform.shell());
    // The run-length type goes the same way: 0x81 repeats one four-byte value twice, and the bytes
    // keep the file's order.
    ASSERT_TRUE(
        Load(TgaFile(TgaHeader().type(11).width(2).height(1).depth(32), {0x81, 1, 2, 3, 4})));
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_LUMINANCE));
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 1, 2, 3, 4}));
}

// Sets the label apart from the storage: format and bits are what the image reports, while
// byteSize follows the depth in the file.
struct DepthCase {
    uint8_t depth;
    uint32_t format;
    int32_t bits;
    uint32_t byteSize;  // of a 2 x 1 image
};

class TgaDepthTest : public TgaImageTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(TgaDepthTest, ColourDepthChoosesTheFormat) {
    const DepthCase& c = GetParam();
    // 16 bytes are more than the largest case needs, so each case has enough data, and bytes left
    // over after the pixels do not fail the load.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(1).depth(c.depth), Bytes(16, 1))));
    EXPECT_EQ(image->get_format(), c.format);
    EXPECT_EQ(image->get_bits_per_pixel(), c.bits);
    EXPECT_EQ(image->get_byte_size(), c.byteSize);
}

// Bytes per pixel are the depth divided by 8, rounded down, while the label is either 24 or 32.
// Depth 31 gives 31 / 8 = 3 bytes, so 2 pixels take 6 and the label is 24; depth 40 gives 5 bytes,
// so 10 in all under a 32-bit label.
INSTANTIATE_TEST_SUITE_P(Depths, TgaDepthTest,
                         ::testing::Values(DepthCase{24, GL_RGB, 24, 6},
                                           DepthCase{31, GL_RGB, 24, 6},
                                           DepthCase{32, GL_RGBA, 32, 8},
                                           DepthCase{40, GL_RGBA, 32, 10}));

// 4 x 2 pixels of 2 bytes are all present, so the depth of 16 is the sole reason for the refusal.
TEST_F(TgaImageTest, ColourDepthBelow24IsRefusedAfterSettingTheSize) {
    EXPECT_FALSE(Load(TgaFile(TgaHeader().width(4).height(2).depth(16), Bytes(16, 0))));
    EXPECT_EQ(image->get_width(), 4);
    EXPECT_EQ(image->get_height(), 2);
    EXPECT_EQ(image->get_pixels(), nullptr);
    EXPECT_EQ(Mallocs(), 0u);
}

TEST_F(TgaImageTest, UnacceptedTypesAndColourMapsLeaveTheImageUnchanged) {
    const TgaHeader refused[] = {
        TgaHeader().map(1).type(2).width(9).height(9),
        TgaHeader().map(1).type(10).width(9).height(9),
        TgaHeader().type(0).width(9).height(9),
        TgaHeader().type(1).width(9).height(9),
        TgaHeader().type(9).width(9).height(9),
        TgaHeader().type(32).width(9).height(9),
    };
    // One image goes through all the headers, so a size left behind by any of them would show in
    // the checks that follow.
    for (const TgaHeader& h : refused) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(h.imageType) << " map " << int(h.colourMapType));
        // The payload is complete for 9 x 9 pixels at the default 24 bits, which leaves only the
        // type or the colour map as a reason to refuse. This test comes before the size is stored,
        // unlike the depth test.
        EXPECT_FALSE(Load(TgaFile(h, Bytes(81 * 3, 1))));
        EXPECT_EQ(image->get_width(), 0);
        EXPECT_EQ(image->get_height(), 0);
        EXPECT_EQ(image->get_pixels(), nullptr);
    }
    EXPECT_EQ(Mallocs(), 0u);
}

TEST_F(TgaImageTest, DescriptorIsIgnored) {
    const Bytes payload = {1, 2, 3, 4, 5, 6};  // two rows of one pixel
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).height(2).descriptor(0x00), payload)));
    const Bytes bottomLeft = Pixels();
    image = std::make_unique<tga_image>(platform.shell());
    // In the TGA format the bit 0x20 says that the top row is stored first. The reader does not
    // turn rows for it, so a caller who needs a given row order has to use flip_vertical.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).height(2).descriptor(0x28), payload)));
    EXPECT_EQ(Pixels(), bottomLeft);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 6, 5, 4}));  // first stored row first
}

TEST_F(TgaImageTest, ImageIdIsSkipped) {
    const Bytes id = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(
        Load(TgaFile(TgaHeader().id(5).width(2).height(1), Concat({id, {1, 2, 3, 4, 5, 6}}))));
    // If the five ID bytes were not skipped, 'h', 'e', 'l' would come out as the first pixel.
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST_F(TgaImageTest, MissingFileReleasesTheFileManager) {
    EXPECT_FALSE(image->load("absent.tga"));
    // The one release is the file manager's, since no file object was ever opened.
    EXPECT_EQ(platform.journal().count("Object_Release"), 1u);
    EXPECT_EQ(Mallocs(), 0u);
}

TEST_F(TgaImageTest, NoFileManagerMeansNoLoad) {
    platform.failCreate(ClsFileMgr);
    // The three bytes are a whole 1 x 1 image, so the file itself would load; only the missing
    // manager stops it.
    EXPECT_FALSE(Load(TgaFile(TgaHeader(), {1, 2, 3})));
    EXPECT_EQ(platform.journal().count("FileMgr_OpenFile"), 0u);
    EXPECT_EQ(image->get_pixels(), nullptr);
}

TEST_F(TgaImageTest, FailedAllocationReleasesFileAndManager) {
    platform.failAllocation(1);
    // The file and the manager are already open when the allocation fails. That both are released
    // is checked by the live object counts in TearDown.
    EXPECT_FALSE(Load(TgaFile(TgaHeader().width(3).height(2), Bytes(18, 1))));
    EXPECT_EQ(image->get_pixels(), nullptr);
    EXPECT_EQ(image->get_width(), 3);
    EXPECT_EQ(image->get_height(), 2);
}

TEST_F(TgaImageTest, SizeBeyond32BitsIsRefusedWithoutAllocating) {
    // 65535 x 65535 x 4 is 17,179,344,900 bytes, more than the 4,294,967,295 that a 32-bit count
    // can hold. The file has no payload and would be refused for that as well, so the allocation
    // count is the check that matters here.
    EXPECT_FALSE(Load(TgaFile(TgaHeader().width(65535).height(65535).depth(32))));
    EXPECT_EQ(Mallocs(), 0u);
    EXPECT_EQ(image->get_pixels(), nullptr);
}

struct TruncatedCase {
    const char* name;
    Bytes file;
};

class TgaTruncatedTest : public TgaImageTest,
                         public ::testing::WithParamInterface<TruncatedCase> {};

// A file that ends early is refused: no pixels stay, no block stays allocated.
TEST_P(TgaTruncatedTest, IsRefusedAndLeavesNoPixels) {
    EXPECT_FALSE(Load(GetParam().file));
    EXPECT_EQ(image->get_pixels(), nullptr);
    // The size in bytes goes back to 0 together with the buffer, so the two stay in step after a
    // failure.
    EXPECT_EQ(image->get_byte_size(), 0u);
    EXPECT_TRUE(platform.heldBlocks().empty());
}

// Takes its own copy and cuts it to n bytes. With n beyond the end, resize would add zeros
// instead.
Bytes Truncate(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

// Each file stops at a different stage. HalfHeader has 10 of 18 bytes, ShortRawData 11 of 12, and
// ShortImageId 10 of the 40 ID bytes it announces. RunEndsTooSoon holds one complete packet, but
// it gives 2 of 4 pixels; RawPacketShort announces two 4-byte values and carries 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, TgaTruncatedTest,
    ::testing::Values(
        TruncatedCase{"Empty", {}},
        TruncatedCase{"HalfHeader", Truncate(TgaFile(TgaHeader().width(2), Bytes(6, 1)), 10)},
        TruncatedCase{"HeaderOnly", TgaFile(TgaHeader().width(2).height(2))},
        TruncatedCase{"ShortRawData", TgaFile(TgaHeader().width(2).height(2), Bytes(11, 1))},
        TruncatedCase{"ShortImageId", TgaFile(TgaHeader().id(40).width(2), Bytes(10, 1))},
        TruncatedCase{"NoPackets", TgaFile(TgaHeader().type(10).width(2))},
        TruncatedCase{"PacketWithoutValue", TgaFile(TgaHeader().type(10).width(2), {0x81, 1})},
        TruncatedCase{"RunEndsTooSoon", TgaFile(TgaHeader().type(10).width(4), {0x81, 1, 2, 3})},
        TruncatedCase{"RawPacketShort",
                      TgaFile(TgaHeader().type(10).width(2).depth(32), {0x01, 1, 2, 3, 4, 5, 6})}),
    [](const ::testing::TestParamInfo<TruncatedCase>& test) { return test.param.name; });

TEST_F(TgaImageTest, ShortHeaderLeavesAnEarlierImageAsItWas) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(1), Bytes(6, 9))));
    const Bytes before = Pixels();
    // Five bytes are not a full 18-byte header, so the load stops before it touches the image.
    // Failures after the type test do drop the old pixels.
    EXPECT_FALSE(Load(Bytes{0, 0, 2, 0, 0}));
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(image->get_width(), 2);
}

TEST_F(TgaImageTest, LoadingAgainGivesTheOldBufferBack) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(2), Bytes(12, 1))));
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).height(1).depth(32), {1, 2, 3, 4})));
    // Two loads and one held block: the first buffer of 12 bytes was given back.
    EXPECT_EQ(platform.heldBlocks().size(), 1u);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 4}));
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGBA));
    // A refused depth after the type test takes the new size and drops the old pixels.
    EXPECT_FALSE(Load(TgaFile(TgaHeader().width(6).height(6).depth(8), Bytes(36, 1))));
    EXPECT_EQ(image->get_pixels(), nullptr);
    EXPECT_EQ(image->get_width(), 6);
    EXPECT_TRUE(platform.heldBlocks().empty());
}

TEST_F(TgaImageTest, DestructorGivesThePixelsBack) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(2), Bytes(12, 1))));
    EXPECT_EQ(platform.heldBlocks().size(), 1u);
    image.reset();
    EXPECT_TRUE(platform.heldBlocks().empty());
}

// --- in-place operations ----------------------------------------------------------------------

TEST_F(TgaImageTest, SwapRedBlueExchangesBytesZeroAndTwo) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).depth(32), {1, 2, 3, 4, 5, 6, 7, 8})));
    image->swap_red_blue();  // back to the file's order
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

    image = std::make_unique<tga_image>(platform.shell());
    // The file's depth is 24, but type 3 gives the image an 8-bit label, and that label is what
    // the operation goes by.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(3).width(2).depth(24), {1, 2, 3, 4, 5, 6})));
    image->swap_red_blue();  // an 8-bit label: nothing
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST_F(TgaImageTest, ExpandToRgbaWidens24BitPixels) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(1), {1, 2, 3, 4, 5, 6})));
    // Each 3-byte pixel gets the given value as its fourth byte, so 2 pixels grow from 6 to 8
    // bytes. This needs a new, larger buffer, so pointers taken from get_pixels earlier no longer
    // hold.
    image->expand_to_rgba(0x7A);
    EXPECT_EQ(image->get_bits_per_pixel(), 32);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGBA));
    EXPECT_EQ(image->get_type(), static_cast<uint32_t>(GL_UNSIGNED_BYTE));
    EXPECT_EQ(image->get_byte_size(), 8u);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 0x7A, 6, 5, 4, 0x7A}));
    EXPECT_EQ(platform.heldBlocks().size(), 1u);  // the 24-bit buffer went back
}

TEST_F(TgaImageTest, ExpandToRgbaLeavesOtherDepthsAlone) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).depth(32), {1, 2, 3, 4})));
    image->expand_to_rgba(0);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 4}));
    EXPECT_EQ(image->get_byte_size(), 4u);

    image = std::make_unique<tga_image>(platform.shell());
    // Three bytes are stored per pixel here too, yet the 8-bit label keeps the image from being
    // widened.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(3).width(1).depth(24), {1, 2, 3})));
    image->expand_to_rgba(0);
    EXPECT_EQ(image->get_bits_per_pixel(), 8);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_LUMINANCE));
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3}));
}

TEST_F(TgaImageTest, ExpandToRgbaWithoutMemoryChangesNothing) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1), {1, 2, 3})));
    // The count starts at this call: the load above has already made its allocation, and the next
    // one, for the wider buffer, fails.
    platform.failAllocation(1);
    image->expand_to_rgba(255);
    // The labels change only once the new buffer exists, so after the call a caller can tell from
    // the bits per pixel whether it worked.
    EXPECT_EQ(image->get_bits_per_pixel(), 24);
    EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1}));
}

TEST_F(TgaImageTest, FlipVerticalOfOneRowExchangesNothing) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(1).depth(32), Bytes(8, 3))));
    // A single row has no partner to trade with, which counts as success; only an image without
    // pixels answers false.
    EXPECT_TRUE(image->flip_vertical());
    EXPECT_EQ(platform.journal().count("Helper_MemCopy"), 0u);
}

TEST_F(TgaImageTest, FlipVerticalOfThreeRowsExchangesTheOuterRows) {
    ASSERT_TRUE(Load(
        TgaFile(TgaHeader().width(1).height(3).depth(32), {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3})));
    EXPECT_TRUE(image->flip_vertical());
    // Three rows make one pair, 3 / 2 = 1, and exchanging a pair takes three copies. The middle
    // row is left alone.
    EXPECT_EQ(platform.journal().count("Helper_MemCopy"), 3u);
    EXPECT_EQ(Pixels(), (Bytes{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST_F(TgaImageTest, FlipVerticalStaysInsideShorterRows) {
    // 24-bit rows are 3 bytes a pixel: the exchange uses the stored row, not width x 4.
    ASSERT_TRUE(
        Load(TgaFile(TgaHeader().width(2).height(2), {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4})));
    EXPECT_TRUE(image->flip_vertical());
    EXPECT_EQ(Pixels(), (Bytes{3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
    auto copies = platform.journal().named("Helper_MemCopy");
    ASSERT_EQ(copies.size(), 3u);
    // A row is 2 x 3 = 6 bytes. Copies of 2 x 4 = 8 would run into the next row, and past the end
    // of the buffer from the last one.
    for (const Call& c : copies) EXPECT_EQ(c.args[0], 6);
}

TEST_F(TgaImageTest, FlipVerticalOfAnEmptyImageFails) { EXPECT_FALSE(image->flip_vertical()); }

TEST_F(TgaImageTest, FlipVerticalOfRowsWithoutBytesIsDoneAtOnce) {
    // Width 0 and 64,511 rows (the 18-byte file 00000a0000000008ffffff000000fffb8100): the
    // image loads with no pixel bytes, and the flip exchanges nothing, row pair by row pair.
    const Bytes file = {0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x08, 0xff,
                        0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0xfb, 0x81, 0x00};
    // The width in bytes 12 and 13 is 0, and the height in bytes 14 and 15 is low byte first:
    // 0xff, 0xfb is 0xFBFF = 64,511. Zero pixel bytes are needed, so the file loads although no
    // packet follows its header.
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(image->get_width(), 0);
    EXPECT_EQ(image->get_height(), 64511);
    EXPECT_EQ(image->get_byte_size(), 0u);
    EXPECT_EQ(image->get_bits_per_pixel(), 32);
    size_t before = platform.journal().size();
    EXPECT_TRUE(image->flip_vertical());
    EXPECT_EQ(platform.journal().size(), before);  // no copy, no allocation
    // A byte_size of 0 still gets a block of one byte, so a loaded image without pixel bytes
    // differs from an empty one, whose pointer is null.
    EXPECT_NE(image->get_pixels(), nullptr);
}

TEST_F(TgaImageTest, SetAlphaWithoutKeySetsEveryPixel) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).depth(32), {1, 2, 3, 4, 5, 6, 7, 8})));
    image->set_alpha(nullptr, 99);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1, 99, 7, 6, 5, 99}));
}

TEST_F(TgaImageTest, SetAlphaWithKeyChangesOnlyExactMatches) {
    // R, G, B after the load: (10, 20, 30) four times with one byte off in three of them.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(4).depth(32),
                             {30, 20, 10, 1, 30, 20, 11, 2, 30, 21, 10, 3, 31, 20, 10, 4})));
    const uint8_t key[3] = {10, 20, 30};
    // The key is compared in buffer order, R, G, B, and not in the file's order. All three bytes
    // have to match, so only the first pixel changes.
    image->set_alpha(key, 200);
    EXPECT_EQ(Pixels(), (Bytes{10, 20, 30, 200, 11, 20, 30, 2, 10, 21, 30, 3, 10, 20, 31, 4}));
}

TEST_F(TgaImageTest, SetAlphaOn24BitDoesNothing) {
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1), {1, 2, 3})));
    // A 24-bit image has no alpha byte to set, and the call does not widen it; expand_to_rgba has
    // to come first.
    image->set_alpha(nullptr, 0);
    EXPECT_EQ(Pixels(), (Bytes{3, 2, 1}));
    EXPECT_EQ(image->get_bits_per_pixel(), 24);
}

// --- packed conversions -----------------------------------------------------------------------

class TgaConversionTest : public TgaImageTest {
  protected:
    // One 32-bit pixel R, G, B, A.
    void LoadRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        // Starts from an empty image so that an earlier widening cannot carry over. A failed
        // ASSERT_TRUE here leaves only this helper and the calling test goes on.
        image = std::make_unique<tga_image>(platform.shell());
        ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).depth(32), {b, g, r, a})));
    }
    void LoadRgb(uint8_t r, uint8_t g, uint8_t b) {
        image = std::make_unique<tga_image>(platform.shell());
        ASSERT_TRUE(Load(TgaFile(TgaHeader().width(1).depth(24), {b, g, r})));
    }
};

TEST_F(TgaConversionTest, ThePartsPixelConverts) {
    LoadRgba(255, 255, 254, 200);
    // The conversions return arrays made with new[] that belong to the caller, hence unique_ptr of
    // an array type, which frees them with delete[].
    std::unique_ptr<uint16_t[]> rgba4444(image->to_rgba4444());
    ASSERT_NE(rgba4444, nullptr);
    EXPECT_EQ(rgba4444[0], 0xFFFC);
    std::unique_ptr<uint16_t[]> rgba5551(image->to_rgba5551());
    ASSERT_NE(rgba5551, nullptr);
    EXPECT_EQ(rgba5551[0], 0xFFFF);
    std::unique_ptr<uint8_t[]> la(image->to_luminance_alpha());
    ASSERT_NE(la, nullptr);
    // Luminance is the plain average rounded down: (255 + 255 + 254) / 3 = 764 / 3 = 254.
    EXPECT_EQ(la[0], 254);
    EXPECT_EQ(la[1], 200);
}

struct Rgba {
    uint8_t r, g, b, a;
};

// One pixel and what each conversion should make of it; luminance and alpha are checked again as
// the two bytes of the combined form.
struct ConversionCase {
    Rgba in;
    uint16_t rgba4444, rgba5551;
    uint8_t alpha, luminance;
};

class TgaConversionTableTest : public TgaConversionTest,
                               public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(TgaConversionTableTest, EveryConversionOf32BitPixels) {
    const ConversionCase& c = GetParam();
    LoadRgba(c.in.r, c.in.g, c.in.b, c.in.a);
    std::unique_ptr<uint16_t[]> a(image->to_rgba4444());
    std::unique_ptr<uint16_t[]> b(image->to_rgba5551());
    std::unique_ptr<uint8_t[]> alpha(image->to_alpha());
    std::unique_ptr<uint8_t[]> lum(image->to_luminance());
    std::unique_ptr<uint8_t[]> la(image->to_luminance_alpha());
    ASSERT_TRUE(a && b && alpha && lum && la);
    EXPECT_EQ(a[0], c.rgba4444);
    EXPECT_EQ(b[0], c.rgba5551);
    EXPECT_EQ(alpha[0], c.alpha);
    EXPECT_EQ(lum[0], c.luminance);
    EXPECT_EQ(la[0], c.luminance);
    EXPECT_EQ(la[1], c.alpha);
}

// Channels lose their low bits without rounding. For 200, 100, 50, 255 the top four bits are C, 6,
// 3, F; the top five are 25, 12 and 6, and with the alpha bit they pack to 0xCB0D. The average is
// 350 / 3 = 116. The cases with alpha 127 and 128 mark the border for the single alpha bit: 127
// gives 0 and 128 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Pixels, TgaConversionTableTest,
    ::testing::Values(ConversionCase{{0, 0, 0, 0}, 0x0000, 0x0000, 0, 0},
                      ConversionCase{{255, 0, 0, 255}, 0xF00F, 0xF801, 255, 85},
                      ConversionCase{{0, 255, 0, 127}, 0x0F07, 0x07C0, 127, 85},
                      ConversionCase{{0, 0, 255, 128}, 0x00F8, 0x003F, 128, 85},
                      ConversionCase{{17, 34, 52, 1}, 0x1230, 0x110C, 1, 34},
                      ConversionCase{{200, 100, 50, 255}, 0xC63F, 0xCB0D, 255, 116}));

TEST_F(TgaConversionTest, Rgb565Of24BitPixels) {
    LoadRgb(255, 0, 0);
    std::unique_ptr<uint16_t[]> red(image->to_rgb565());
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red[0], 0xF800);
    LoadRgb(8, 255, 7);
    std::unique_ptr<uint16_t[]> green(image->to_rgb565());
    ASSERT_NE(green, nullptr);
    // Red 8 >> 3 = 1 lands in bit 11 as 0x0800, green 255 >> 2 = 63 gives 0x07E0, and blue 7 >> 3
    // is 0; together 0x0FE0.
    EXPECT_EQ(green[0], 0x0FE0);
    EXPECT_EQ(image->get_bits_per_pixel(), 24);  // the image itself is not widened
}

TEST_F(TgaConversionTest, ConversionsOnTheWrongDepthAnswerNone) {
    LoadRgba(1, 2, 3, 4);
    EXPECT_EQ(image->to_rgb565(), nullptr);

    LoadRgb(1, 2, 3);
    // These two need a 32-bit image and do not widen a 24-bit one, unlike to_luminance_alpha. The
    // depth check below shows that the refusal leaves the image as it was.
    EXPECT_EQ(image->to_alpha(), nullptr);
    EXPECT_EQ(image->to_luminance(), nullptr);
    EXPECT_EQ(image->get_bits_per_pixel(), 24);

    image = std::make_unique<tga_image>(platform.shell());
    // Stored with 3 bytes a pixel but labelled 8 bits, so neither the 24-bit nor the 32-bit
    // conversions take it.
    ASSERT_TRUE(Load(TgaFile(TgaHeader().type(3).width(1).depth(24), {1, 2, 3})));
    EXPECT_EQ(image->to_rgba4444(), nullptr);
    EXPECT_EQ(image->to_rgb565(), nullptr);
    EXPECT_EQ(image->to_luminance_alpha(), nullptr);

    image = std::make_unique<tga_image>(platform.shell());
    EXPECT_EQ(image->to_rgba5551(), nullptr);  // no pixels at all
}

TEST_F(TgaConversionTest, WideningConversionsLeaveA24BitImageAt32Bits) {
    using Convert = void (*)(tga_image&);
    // The results are freed at once because only the side effect on the image is of interest.
    // Lambdas without captures turn into plain function pointers, so they fit in one array.
    const Convert conversions[] = {
        [](tga_image& i) { delete[] i.to_rgba4444(); },
        [](tga_image& i) { delete[] i.to_rgba5551(); },
        [](tga_image& i) { delete[] i.to_luminance_alpha(); },
    };
    for (Convert convert : conversions) {
        // Loaded anew in each round, since the conversion before has left a 32-bit image.
        LoadRgb(10, 20, 30);
        convert(*image);
        EXPECT_EQ(image->get_bits_per_pixel(), 32);
        EXPECT_EQ(image->get_format(), static_cast<uint32_t>(GL_RGBA));
        // Widening fills in alpha 255. As the change stays, a later to_rgb565 on the same image
        // would answer null, so that conversion has to come before these.
        EXPECT_EQ(Pixels(), (Bytes{10, 20, 30, 255}));
    }
}

TEST_F(TgaConversionTest, ResultsCoverEveryPixelInBufferOrder) {
    image = std::make_unique<tga_image>(platform.shell());
    ASSERT_TRUE(Load(TgaFile(TgaHeader().width(2).height(2).depth(32),
                             {0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40})));
    std::unique_ptr<uint8_t[]> alpha(image->to_alpha());
    ASSERT_NE(alpha, nullptr);
    // The result carries no length; it has one byte for each pixel, 2 x 2 = 4 here, and the caller
    // has to work that out from the image size.
    EXPECT_EQ(Bytes(alpha.get(), alpha.get() + 4), (Bytes{10, 20, 30, 40}));
}

}  // namespace
}  // namespace velkar::test
