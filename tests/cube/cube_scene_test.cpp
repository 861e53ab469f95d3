// cube_scene_test.cpp - test side: the Cube object itself, outside the applet frame.
//
// cube.cpp, tga_image.cpp and the graphics binding are linked in directly, so a test can call
// what the applet never calls in that order (load_textures twice, thousands of key turns).
// The cube sits in zero-filled storage and is never constructed, as in the applet record.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cube/cube.h"
#include "fake_platform.h"
#include "frame/gl_binding.h"
#include "tga_bytes.h"

// The cube code calls the Helper_* functions through this pointer, so SetUp must set it before the
// first cube call, and TearDown clears it last because release_textures() still frees pixels
// through it.
const HelperFuncs* moduleHelpers = nullptr;  // what the Helper_* calls of the cube reach

namespace velkar::test {
namespace {

// One degree in 16.16 fixed point, the format glRotatex takes. It is 64 bits wide to match the
// journal's arguments, so expected and recorded angles compare without a cast.
constexpr int64_t kDeg = 0x10000;

class CubeSceneTest : public ::testing::Test {
  protected:
    // Creates the GL service from the fake shell and registers it, so the cube's gl calls end up
    // in the platform's journal, where the tests look for them.
    void SetUp() override {
        moduleHelpers = platform.helpers();
        void* object = nullptr;
        ASSERT_EQ(Shell_CreateInstance(platform.shell(), ClsGLService, &object), StatusSuccess);
        gl = static_cast<GLService*>(object);
        RegisterGLService(gl);
        // Four small files: 24-bit raw, 24-bit run-length, 32-bit raw, 32-bit run-length.
        platform.addFile("velkar_02_t0.tga",
                         TgaFile(TgaHeader().width(2).height(1), {1, 2, 3, 4, 5, 6}));
        // 0x81 is a run-length packet: the high bit marks a run and the low seven bits plus one
        // give its length, so the pixel 7, 8, 9 fills both columns.
        platform.addFile("velkar_02_t1.tga",
                         TgaFile(TgaHeader().type(10).width(2).height(1), {0x81, 7, 8, 9}));
        platform.addFile("velkar_02_t2.tga",
                         TgaFile(TgaHeader().width(1).height(1).depth(32), {1, 2, 3, 4}));
        // One run of two pixels covers both rows of this 1 x 2 image, so the run crosses a row
        // boundary.
        platform.addFile(
            "velkar_02_t3.tga",
            TgaFile(TgaHeader().type(10).width(1).height(2).depth(32), {0x81, 5, 6, 7, 8}));
    }
    // Textures go first, while the GL service is still registered to receive glDeleteTextures.
    // problems() is read after both releases, so it judges the state once cleanup is over.
    void TearDown() override {
        cube().release_textures();
        Object_Release(gl);
        RegisterGLService(nullptr);
        EXPECT_EQ(platform.problems(), "");
        moduleHelpers = nullptr;
    }

    Cube& cube() { return *reinterpret_cast<Cube*>(storage); }
    // The angles of the next draw: y, then diagonal.
    std::pair<int64_t, int64_t> DrawAngles() {
        // Marks the journal's end before drawing, so that rotations of earlier draws are not
        // picked up. The draw itself advances the spin while the cube is spinning.
        size_t mark = platform.journal().size();
        cube().draw();
        auto r = platform.journal().named("glRotatex", mark);
        // A function that returns a value cannot use ASSERT_EQ, hence the EXPECT and the zero pair
        // as a fallback instead of indexing past the end.
        EXPECT_EQ(r.size(), 2u);
        return r.size() == 2 ? std::make_pair(r[0].args[0], r[1].args[0])
                             : std::make_pair(int64_t{0}, int64_t{0});
    }
    size_t PixelBlocks() const {
        size_t n = 0;
        // rfind with position 0 is a prefix test: it counts held blocks whose description starts
        // with the image source file, which are the pixel buffers.
        for (const std::string& b : platform.heldBlocks()) n += b.rfind("tga_image.cpp:", 0) == 0;
        return n;
    }

    FakePlatform platform;
    GLService* gl = nullptr;
    alignas(Cube) unsigned char storage[sizeof(Cube)] = {};  // zero-filled, like the record
};

TEST_F(CubeSceneTest, SetupLogsAndStartsInModeOneSpinningFromZero) {
    cube().setup();
    EXPECT_EQ(platform.journal().log(),
              (std::vector<std::string>{"_X_cube __CONSTRUCTOR_MEMCPY___ "}));
    EXPECT_EQ(cube().get_texture_mode(), 1);
    EXPECT_EQ(cube().get_spin(), 0);
    EXPECT_TRUE(cube().is_spinning());
    EXPECT_FALSE(cube().are_textures_loaded());
    EXPECT_EQ(cube().image(0), nullptr);  // no image exists before the texture load
}

TEST_F(CubeSceneTest, LoadTexturesTwiceWithoutSetupReadsNothing) {
    cube().setup();
    cube().load_textures(platform.shell());
    EXPECT_TRUE(cube().are_textures_loaded());
    size_t mark = platform.journal().size();
    cube().load_textures(platform.shell());
    // Both lines come from the second call alone, since the mark was taken after the first load
    // had finished.
    EXPECT_EQ(platform.journal().log(mark),
              (std::vector<std::string>{"_X_LOADTEXTURE __COMPLETE___ ",
                                        "_X_LOADTEXTURE __COMPLETE___ "}));
    EXPECT_EQ(platform.journal().count("FileMgr_OpenFile", mark), 0u);
    EXPECT_EQ(platform.journal().count("Helper_Malloc", mark), 0u);
    EXPECT_EQ(platform.journal().names(mark, {"gl"}), std::vector<std::string>());
}

TEST_F(CubeSceneTest, ImagesHoldTheirFilesAfterTheLoad) {
    cube().setup();
    cube().load_textures(platform.shell());
    // Seven images are made from four files. Formats and heights together tell the sources apart:
    // 3 and 4 are RGBA of height 1, so they come from t2, while 5 and 6 have height 2, which only
    // t3 has.
    const uint32_t formats[7] = {GL_RGB, GL_RGB, GL_RGB, GL_RGBA, GL_RGBA, GL_RGBA, GL_RGBA};
    const int32_t heights[7] = {1, 1, 1, 1, 1, 2, 2};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(cube().image(i), nullptr);
        EXPECT_NE(cube().image(i)->get_pixels(), nullptr);
        EXPECT_EQ(cube().image(i)->get_format(), formats[i]);
        EXPECT_EQ(cube().image(i)->get_height(), heights[i]);
    }
    // One buffer per image: images made from the same file do not share pixels.
    EXPECT_EQ(PixelBlocks(), 7u);
}

TEST_F(CubeSceneTest, ReloadAfterSetupNeverLosesABuffer) {
    // A second start without a release in between: the images are constructed anew, and
    // their earlier buffers go back first.
    cube().setup();
    cube().load_textures(platform.shell());
    // Setup also lowers the loaded flag; without that the next load would return early and open no
    // files.
    cube().setup();
    cube().load_textures(platform.shell());
    EXPECT_EQ(PixelBlocks(), 7u);
    // Two loads of seven images, with one open per image even where a file repeats.
    EXPECT_EQ(platform.journal().count("FileMgr_OpenFile"), 14u);
}

TEST_F(CubeSceneTest, ReleaseDeletesTheNamesThenFreesThePixels) {
    cube().setup();
    cube().load_textures(platform.shell());
    const std::vector<int64_t> names = platform.journal().named("glGenTextures")[0].values;
    size_t mark = platform.journal().size();
    cube().release_textures();
    auto deletes = platform.journal().named("glDeleteTextures", mark);
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].values, names);
    EXPECT_LT(platform.journal().find("glDeleteTextures", mark),
              platform.journal().find("Helper_Free", mark));
    EXPECT_EQ(PixelBlocks(), 0u);
    EXPECT_TRUE(cube().are_textures_loaded());  // neither the flag nor the names are cleared
    mark = platform.journal().size();
    // GL ignores names that no longer belong to a texture, so a repeated delete has no effect.
    // TearDown relies on this too, as it releases once more after this test.
    cube().release_textures();  // the same names once more; no pixels left to free
    EXPECT_EQ(platform.journal().named("glDeleteTextures", mark).at(0).values, names);
    EXPECT_EQ(platform.journal().count("Helper_Free", mark), 0u);
}

// On zero-filled storage the image pointers are null, so the call must leave no journal entry at
// all.
TEST_F(CubeSceneTest, FreeImagesOnAFreshCubeTouchesNothing) {
    size_t mark = platform.journal().size();
    cube().free_images();
    EXPECT_EQ(platform.journal().size(), mark);
}

TEST_F(CubeSceneTest, EveryKeyCodeAnswersAndActsAsTheTableSays) {
    struct State {
        int32_t mode, y, diag;
        bool spinning;
    };
    // The counter is wider than a key code on purpose: a uint16_t would wrap from 0xFFFF to 0 and
    // the loop would never end.
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const uint16_t key = static_cast<uint16_t>(code);
        // Setup keeps the angle offsets, so without this clearing the steps of earlier keys would
        // add up from one code to the next.
        std::memset(storage, 0, sizeof storage);
        cube().setup();
        cube().handle_key(0xE034);  // y 3, stopped: shows that 0xE035 restarts the spin
        const State before = {cube().get_texture_mode(), cube().get_y_offset(),
                              cube().get_diag_offset(), cube().is_spinning()};
        const bool handled = cube().handle_key(key);
        State want = before;
        switch (key) {
        case 0xE022:
            want.mode = 0;
            break;
        case 0xE023:
            want.mode = 1;
            break;
        case 0xE024:
            want.mode = -1;
            break;
        case 0xE031:
            // With the starting state of y 3 and diagonal 0, this key gives diagonal 3, while
            // 0xE033 brings y back to 0 and 0xE034 raises it to 6.
            want.diag += 3;
            want.spinning = false;
            break;
        case 0xE032:
            want.diag -= 3;
            want.spinning = false;
            break;
        case 0xE033:
            want.y -= 3;
            want.spinning = false;
            break;
        case 0xE034:
            want.y += 3;
            want.spinning = false;
            break;
        case 0xE035:
            want.spinning = true;
            break;
        // Unknown codes leave the state alone yet still count as handled.
        default:
            break;
        }
        // 0xE030 is the one code answered with false. ASSERT stops at the first wrong code,
        // printed in hex, instead of reporting thousands.
        ASSERT_EQ(handled, key != 0xE030) << std::hex << key;
        ASSERT_EQ(cube().get_texture_mode(), want.mode) << std::hex << key;
        ASSERT_EQ(cube().get_y_offset(), want.y) << std::hex << key;
        ASSERT_EQ(cube().get_diag_offset(), want.diag) << std::hex << key;
        ASSERT_EQ(cube().is_spinning(), want.spinning) << std::hex << key;
    }
    EXPECT_EQ(platform.journal().count("glDeleteTextures"), 1u);  // 0xE030 alone reaches GL
}

TEST_F(CubeSceneTest, SetupKeepsTheOffsets) {
    cube().setup();
    cube().handle_key(0xE031);
    cube().handle_key(0xE033);
    cube().draw();
    cube().setup();
    EXPECT_EQ(cube().get_diag_offset(), 3);
    EXPECT_EQ(cube().get_y_offset(), -3);
    EXPECT_EQ(cube().get_spin(), 0);
    EXPECT_TRUE(cube().is_spinning());
    // The spin is 0 although the cube is spinning, so the angles are the bare offsets: a draw uses
    // the current spin first and advances it afterwards.
    EXPECT_EQ(DrawAngles(), std::make_pair(-3 * kDeg, 3 * kDeg));
}

// Each angle is spin plus offset in degrees, times 65536, kept in 32 bits. 32766 + 2 = 32768
// degrees gives 2^31, one more than INT32_MAX, and so becomes INT32_MIN.
TEST_F(CubeSceneTest, AnglesWrapIn32Bits) {
    cube().setup();
    cube().draw();
    cube().draw();                                              // spin 2
    // Each press adds 3 and stops the spin, so 10922 presses give 32766 and the spin stays at 2
    // for the remaining draws.
    for (int i = 0; i < 10922; ++i) cube().handle_key(0xE034);  // y offset 32766, stopped
    ASSERT_EQ(cube().get_y_offset(), 32766);
    // 32768 whole degrees become -32768.0; the diagonal stays at 2.
    EXPECT_EQ(DrawAngles(), std::make_pair(int64_t{INT32_MIN}, 2 * kDeg));
    cube().handle_key(0xE034);  // 32771: -32765.0
    EXPECT_EQ(DrawAngles().first, int64_t{INT32_MIN} + 3 * kDeg);
    for (int i = 0; i < 2 * 10923; ++i) cube().handle_key(0xE033);  // 32771 - 65538 = -32767
    // The offset is now 32769 - 65538 = -32769, and the spin of 2 makes it -32767, which fits in
    // 32 bits again, so the earlier wrap leaves no trace.
    EXPECT_EQ(DrawAngles().first, -32767 * kDeg);
}

// One fan per cube face. The mark is taken after the load, so the allocations and log lines of
// loading do not count against the draw.
TEST_F(CubeSceneTest, DrawIssuesSixFansAndAllocatesNothing) {
    cube().setup();
    cube().load_textures(platform.shell());
    size_t mark = platform.journal().size();
    cube().draw();
    EXPECT_EQ(platform.journal().count("glDrawElements", mark), 6u);
    EXPECT_EQ(platform.journal().count("Helper_Malloc", mark), 0u);
    EXPECT_EQ(platform.journal().log(mark), std::vector<std::string>());
}

}  // namespace
}  // namespace velkar::test
