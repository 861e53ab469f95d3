// skybox_applet_test.cpp - test side: velkar_03 as built, loaded on the fake platform.
//
// The start-up with its log and texture uploads, the camera and turn of the first frames, the
// whole draw of one frame, the keys with their clamps, a missing face, and the teardown and
// resume. Small faces of 2 x 2 pixels with their own bytes stand in for the real images.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "module_test.h"
#include "skybox/skybox_applet.h"
#include "skybox/xxglu.h"

namespace velkar::test {
namespace {

// The class id that the fixture asks the module to create; OtherClassesAreRefused tries a
// different one.
constexpr ClassId kSkyboxClass = 0x0101E43A;
// The position in this list is the face number used throughout: it indexes faceImages and
// faceTextures, picks the bytes in FacePixels, and is the order in which the files are opened.
const char* const kFaceFiles[6] = {"skybox_top.ppm",   "skybox_bottom.ppm", "skybox_left.ppm",
                                   "skybox_right.ppm", "skybox_front.ppm",  "skybox_back.ppm"};
// Compared entry by entry, so the line feeds that end the two middle texts count. A start-up, a
// start-up with a missing face and a resume all have to give this same list.
const std::vector<std::string> kStartLog = {
    "[Init] _X_INIT ROUTINE STARTED", "LoadTextures() step=1\n", "LoadTextures() step=load true\n",
    "[Init] _X_INIT ROUTINE OVER", "initialized"};

// Twelve bytes fill a 2 x 2 RGB image. Faces start 16 apart, so their values do not overlap: face
// 2 holds 32 to 43 and face 3 starts at 48. An upload's bytes therefore tell which face it was.
std::vector<uint8_t> FacePixels(int face) {
    std::vector<uint8_t> pixels(12);
    for (int i = 0; i < 12; ++i) pixels[i] = static_cast<uint8_t>(face * 16 + i);
    return pixels;
}

// The parentheses of this call keep a braced list together inside a test macro, which would
// otherwise split it at its commas, and the elements become int64_t like the journal's arguments.
std::vector<int64_t> Args(std::initializer_list<int64_t> values) { return values; }

class SkyboxApplet : public ModuleTest {
  protected:
    SkyboxApplet() : ModuleTest(VELKAR_03_PATH, kSkyboxClass) {}

    // The six files must be in the fake folder before start(), which opens them; a test that wants
    // one missing removes it between the two.
    void SetUp() override {
        ModuleTest::SetUp();
        for (int face = 0; face < 6; ++face) {
            std::string header = "P6\n2 2\n255\n";
            std::vector<uint8_t> bytes(header.begin(), header.end());
            auto pixels = FacePixels(face);
            bytes.insert(bytes.end(), pixels.begin(), pixels.end());
            platform_.addFile(kFaceFiles[face], bytes);
        }
    }

    // Views the applet object as the module's own record, so the header used here has to match the
    // one the module was built with. The tests use it only once start() has succeeded.
    SkyboxApp* app() { return reinterpret_cast<SkyboxApp*>(applet_); }
    // Sends EvtKey alone, which acts once. A real press arrives as EvtKeyPress and acts twice, as
    // PressedKeyActsTwiceAndRepeatsWhileHeld shows.
    bool key(uint16_t code) { return event(EvtKey, code); }

    // Fire the pending frame timer: one DrawSkybox and swap. Answers the journal mark before it.
    size_t frame() {
        // Taken before the timer fires, so that lookups from this index see this frame's calls and
        // none of an earlier one.
        size_t mark = journal().size();
        EXPECT_TRUE(platform_.fireNextTimer());
        return mark;
    }
    std::vector<int64_t> rotation(size_t from) {
        // Searches from the index to the end of the journal and expects a single match, so it has
        // to be called before another frame is drawn. The arguments are the 16.16 angle and then
        // the axis.
        auto rotations = journal().named("glRotatex", from);
        EXPECT_EQ(rotations.size(), 1u);
        return rotations.empty() ? std::vector<int64_t>{} : rotations[0].args;
    }
    std::vector<int64_t> camera(size_t from) {
        // Works like rotation(), but reads values, the 16 matrix elements behind the pointer,
        // since the address itself says nothing about the camera.
        auto cameras = journal().named("glMultMatrixx", from);
        EXPECT_EQ(cameras.size(), 1u);
        return cameras.empty() ? std::vector<int64_t>{} : cameras[0].values;
    }
    // The look-at matrix as the module's exported builder makes it.
    std::vector<int64_t> lookAt(GLfixed eyeZ, GLfixed centreY) {
        auto build = reinterpret_cast<decltype(&xxgluLookAtMatrixFx)>(
            module_->symbol("xxgluLookAtMatrixFx"));
        EXPECT_NE(build, nullptr);
        if (!build) return {};
        MatrixFx m;
        // The eye is (0, 0, eyeZ), the centre (0, centreY, 0) and the up vector (0, 1.0, 0), with
        // 0x10000 as 1.0. Using the module's own builder gives the same rounding as the drawn
        // frame, so results can be compared exactly.
        build(&m, 0, 0, eyeZ, 0, centreY, 0, 0, 0x10000, 0);
        return std::vector<int64_t>(m.m, m.m + 16);
    }
    // Texture names in face order, from the start-up's glGenTextures calls at or after from.
    std::vector<int64_t> textureNames(size_t from = 0) {
        std::vector<int64_t> names;
        for (const Call& c : journal().named("glGenTextures", from)) {
            // Each face asks for one name in a call of its own, so the first value of each call is
            // the whole answer and the list comes out in face order.
            EXPECT_EQ(c.args[0], 1);
            names.push_back(c.values.at(0));
        }
        return names;
    }
};

TEST_F(SkyboxApplet, StartUpLogsLoadsSixFacesAndDrawsAtOnce) {
    ASSERT_TRUE(start());
    EXPECT_EQ(journal().log(), kStartLog);

    std::vector<std::string> opened;
    for (const Call& c : journal().named("FileMgr_OpenFile")) opened.push_back(c.strings[0]);
    EXPECT_EQ(opened, std::vector<std::string>(kFaceFiles, kFaceFiles + 6));

    // The faces load after the default state is set, each with the same calls in this order.
    const size_t first = journal().find("glGenTextures");
    ASSERT_NE(first, Journal::npos);
    // The projection stands for the default state here. If glFrustumx were never called, find
    // would give npos, which is not below first, and the check would fail.
    EXPECT_LT(journal().find("glFrustumx"), first);
    const std::vector<std::string> kPerFace = {
        "glGenTextures",   "glBindTexture", "glTexParameterx", "glTexParameterx", "glTexParameterx",
        "glTexParameterx", "glTexEnvx",     "glPixelStorei",   "glTexImage2D"};
    auto gl = journal().names(first, {"gl"});
    // The first frame's calls follow in the same list, so 6 x 9 = 54 entries is a minimum and only
    // those are compared.
    ASSERT_GE(gl.size(), 6 * kPerFace.size());
    for (int face = 0; face < 6; ++face)
        for (size_t k = 0; k < kPerFace.size(); ++k)
            EXPECT_EQ(gl[face * kPerFace.size() + k], kPerFace[k]) << "face " << face;

    const auto names = textureNames();
    ASSERT_EQ(names.size(), 6u);
    // These lists start at the first upload and run on into the first frame, which binds textures
    // and sets the environment again. Only the leading entries, one per face or four for the
    // parameters, belong to the loading.
    auto binds = journal().named("glBindTexture", first);
    auto params = journal().named("glTexParameterx", first);
    auto envs = journal().named("glTexEnvx", first);
    auto stores = journal().named("glPixelStorei", first);
    auto images = journal().named("glTexImage2D", first);
    ASSERT_EQ(images.size(), 6u);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(binds[face].args, Args({GL_TEXTURE_2D, names[face]}));
        // Four parameters are set per face, so face 2 owns entries 8 to 11.
        EXPECT_EQ(params[4 * face].args, Args({GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}));
        EXPECT_EQ(params[4 * face + 1].args,
                  Args({GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
        EXPECT_EQ(params[4 * face + 2].args,
                  Args({GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));
        EXPECT_EQ(params[4 * face + 3].args,
                  Args({GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}));
        EXPECT_EQ(envs[face].args, Args({GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}));
        // A row of two RGB pixels is 6 bytes. With GL's default alignment of 4 the second row
        // would be read from byte 8, so the alignment has to be 1 before the upload.
        EXPECT_EQ(stores[face].args, Args({GL_UNPACK_ALIGNMENT, 1}));
        const auto& a = images[face].args;
        ASSERT_EQ(a.size(), 9u);
        EXPECT_EQ(std::vector<int64_t>(a.begin(), a.begin() + 8),
                  Args({GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE}));
        EXPECT_EQ(images[face].bytes, FacePixels(face)) << "face " << face;
        // The upload reads straight from the buffer that the record keeps, and the record still
        // holds it afterwards; it is given back at the teardown.
        EXPECT_EQ(a[8], reinterpret_cast<intptr_t>(app()->faceImages[face]));
    }

    // One frame drawn and swapped before "initialized", then the next tick 1 ms later.
    EXPECT_EQ(journal().count("eglSwapBuffers"), 1u);
    EXPECT_EQ(journal().count("glDrawElements"), 6u);
    auto timers = journal().named("Shell_SetTimer");
    // Drawing the first frame arms exactly one timer. Frames are driven by each one arming the
    // next, so a second timer here would start a second chain.
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].args[0], 1);
    EXPECT_EQ(platform_.nextTimerDelay(), 1);
    EXPECT_EQ(app()->frameInterval, 1);
    EXPECT_TRUE(app()->autoTurn);
    EXPECT_EQ(app()->keyStep, 1);
    EXPECT_EQ(app()->autoTurnStep, 1);
    EXPECT_TRUE(app()->texturesLoaded);
}

TEST_F(SkyboxApplet, FirstFramesLookFromTheStartTurningOneDegreeEach) {
    // The mark is set before start() because the first frame, at angle 0, is drawn inside it.
    const size_t mark = journal().size();
    ASSERT_TRUE(start());
    // The eye is at z = -10.0 and looks towards +z, so x and z come out negated. The entries fall
    // a little short of 1.0 (0xFFFA, 0xFFF4) through fixed-point rounding, and the translation in
    // entry 14 is -0x9FFC4 instead of -0xA0000 for the same reason.
    const std::vector<int64_t> kEyeMinus10 = {-0xFFFA, 0, 0,       0, 0, 0xFFF4, 0,        0,
                                              0,       0, -0xFFFA, 0, 0, 0,      -0x9FFC4, 0x10000};
    EXPECT_EQ(camera(mark), kEyeMinus10);
    EXPECT_EQ(rotation(mark), Args({0, 0, 0x10000, 0}));
    for (int degrees = 1; degrees <= 3; ++degrees) {
        size_t at = frame();
        EXPECT_EQ(camera(at), kEyeMinus10);
        EXPECT_EQ(rotation(at), Args({degrees * 0x10000, 0, 0x10000, 0}));
        EXPECT_EQ(app()->turnAngle, degrees * 0x10000);
        EXPECT_EQ(app()->turnCounter, degrees + 1);  // grown after the angle was taken
        EXPECT_EQ(journal().named("Shell_SetTimer", at).at(0).args[0], 1);
    }
}

// Every call of one frame, in order, with the vertices that each fan draws.
TEST_F(SkyboxApplet, OneFrameDrawsTheSixFansInOrder) {
    ASSERT_TRUE(start());
    // The names are made during start-up only, so they are collected from the whole journal and
    // not from the frame's mark.
    const auto names = textureNames();
    const size_t at = frame();
    const std::vector<std::string> kFrame = {"glDisable",
                                             "glShadeModel",
                                             "glTexEnvx",
                                             "glHint",
                                             "glClear",
                                             "glPushMatrix",
                                             "glMatrixMode",
                                             "glLoadIdentity",
                                             "glMultMatrixx",
                                             "glRotatex",
                                             "glEnableClientState",
                                             "glEnable",
                                             "glEnableClientState",
                                             "glTexCoordPointer",
                                             "glVertexPointer",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glBindTexture",
                                             "glDrawElements",
                                             "glDisableClientState",
                                             "glDisableClientState",
                                             "glDisableClientState",
                                             "glDisable",
                                             "glPopMatrix",
                                             "glShadeModel",
                                             "eglSwapBuffers"};
    // The filter takes both prefixes, so the swap is checked as the last call, after the matrix is
    // popped and the client arrays are off. The comparison is exact: an extra call fails it as
    // much as a missing one.
    EXPECT_EQ(journal().names(at, {"gl", "egl"}), kFrame);

    const auto calls = [&](const char* name) { return journal().named(name, at); };
    EXPECT_EQ(calls("glDisable").at(0).args, Args({GL_DEPTH_TEST}));
    EXPECT_EQ(calls("glDisable").at(1).args, Args({GL_TEXTURE_2D}));
    EXPECT_EQ(calls("glShadeModel").at(0).args, Args({GL_FLAT}));
    EXPECT_EQ(calls("glShadeModel").at(1).args, Args({GL_FLAT}));
    EXPECT_EQ(calls("glTexEnvx").at(0).args,
              Args({GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE}));
    EXPECT_EQ(calls("glHint").at(0).args, Args({GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}));
    EXPECT_EQ(calls("glClear").at(0).args, Args({GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
    EXPECT_EQ(calls("glMatrixMode").at(0).args, Args({GL_MODELVIEW}));
    EXPECT_EQ(calls("glEnableClientState").at(0).args, Args({GL_VERTEX_ARRAY}));
    EXPECT_EQ(calls("glEnable").at(0).args, Args({GL_TEXTURE_2D}));
    EXPECT_EQ(calls("glEnableClientState").at(1).args, Args({GL_TEXTURE_COORD_ARRAY}));
    auto tex = calls("glTexCoordPointer").at(0).args;
    // The fourth argument is the array's address, which is not fixed; what it points to is checked
    // further down through the vertices that each draw fetched.
    EXPECT_EQ(std::vector<int64_t>(tex.begin(), tex.begin() + 3), Args({2, GL_SHORT, 0}));
    auto ver = calls("glVertexPointer").at(0).args;
    EXPECT_EQ(std::vector<int64_t>(ver.begin(), ver.begin() + 3), Args({3, GL_FIXED, 0}));
    auto disables = calls("glDisableClientState");
    EXPECT_EQ(disables.at(0).args, Args({GL_VERTEX_ARRAY}));
    EXPECT_EQ(disables.at(1).args, Args({GL_COLOR_ARRAY}));
    EXPECT_EQ(disables.at(2).args, Args({GL_TEXTURE_COORD_ARRAY}));

    // Draw order: bottom, top, right, left, front, back; vertices (in units of 12.0) and
    // texture coordinates as the box is laid out.
    constexpr int64_t h = 0xC0000;
    // A row gives the face whose texture is bound, the first of four consecutive indices, and x,
    // y, z, s, t per corner. The left face (2) lies at x = +12.0 and the right (3) at -12.0,
    // because a camera looking towards +z with y up has +x on its left.
    const struct {
        int face;
        int64_t first;
        int64_t xyzst[4][5];
    } kFans[] = {
        {1, 0, {{-h, -h, +h, 1, 1}, {-h, -h, -h, 0, 1}, {+h, -h, -h, 0, 0}, {+h, -h, +h, 1, 0}}},
        {0, 4, {{-h, +h, +h, 1, 1}, {+h, +h, +h, 0, 1}, {+h, +h, -h, 0, 0}, {-h, +h, -h, 1, 0}}},
        {3, 8, {{-h, -h, -h, 1, 1}, {-h, -h, +h, 0, 1}, {-h, +h, +h, 0, 0}, {-h, +h, -h, 1, 0}}},
        {2, 12, {{+h, -h, +h, 1, 1}, {+h, -h, -h, 0, 1}, {+h, +h, -h, 0, 0}, {+h, +h, +h, 1, 0}}},
        {4, 16, {{-h, -h, +h, 1, 1}, {+h, -h, +h, 0, 1}, {+h, +h, +h, 0, 0}, {-h, +h, +h, 1, 0}}},
        {5, 20, {{+h, -h, -h, 1, 1}, {-h, -h, -h, 0, 1}, {-h, +h, -h, 0, 0}, {+h, +h, -h, 1, 0}}},
    };
    auto binds = calls("glBindTexture");
    auto draws = calls("glDrawElements");
    ASSERT_EQ(draws.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const auto& fan = kFans[i];
        // There is one bind before each draw, so bind i belongs to draw i; fan.face turns the draw
        // order into the face number that names is indexed by.
        EXPECT_EQ(binds[i].args, Args({GL_TEXTURE_2D, names[fan.face]})) << "draw " << i + 1;
        const auto& d = draws[i];
        EXPECT_EQ(std::vector<int64_t>(d.args.begin(), d.args.begin() + 3),
                  Args({GL_TRIANGLE_FAN, 4, GL_UNSIGNED_BYTE}));
        // These are the index bytes that the call read, so the third fan, starting at 8, must give
        // 8, 9, 10, 11.
        EXPECT_EQ(d.values, Args({fan.first, fan.first + 1, fan.first + 2, fan.first + 3}));
        ASSERT_EQ(d.vertices.size(), 4u);
        for (int v = 0; v < 4; ++v) {
            const auto* e = fan.xyzst[v];
            EXPECT_EQ(d.vertices[v].position, Args({e[0], e[1], e[2]})) << "draw " << i + 1;
            EXPECT_EQ(d.vertices[v].texCoord, Args({e[3], e[4]})) << "draw " << i + 1;
            // No colour array is enabled during the frame, so the fake platform must have fetched
            // no colour for the vertex.
            EXPECT_TRUE(d.vertices[v].color.empty());
        }
    }
}

TEST_F(SkyboxApplet, ZoomIsClampedAndStoredBack) {
    ASSERT_TRUE(start());
    // No frame runs between these presses, so zoom is counted up past its limit; the clamp is
    // applied while a frame is drawn.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(key(0xE022));
    EXPECT_EQ(app()->zoom, 8);  // unbounded until the next frame
    size_t at = frame();
    EXPECT_EQ(app()->zoom, 7);
    // The eye stands at z = zoom - 10, so the clamped 7 gives -3.0, seen in entry 14 as -0x2FFFD
    // after rounding.
    const auto eyeMinus3 = camera(at);
    ASSERT_EQ(eyeMinus3.size(), 16u);
    EXPECT_EQ(eyeMinus3[0], -0xFFFF);
    EXPECT_EQ(eyeMinus3[5], 0xFFFE);
    EXPECT_EQ(eyeMinus3[10], -0xFFFF);
    EXPECT_EQ(eyeMinus3[14], -0x2FFFD);
    // Stored back: one step out from 7 is 6 (eye at -4.0), not 7 again.
    EXPECT_TRUE(key(0xE023));
    at = frame();
    EXPECT_EQ(camera(at), lookAt(-0x40000, 0));
    // And the other way: far below -7 draws with -7 (eye at -17.0).
    for (int i = 0; i < 20; ++i) key(0xE023);
    // Twenty steps down from 6 give -14, which this frame clamps to -7 and stores back.
    at = frame();
    EXPECT_EQ(app()->zoom, -7);
    EXPECT_EQ(camera(at)[14], -0x10FFEF);
}

TEST_F(SkyboxApplet, PitchIsClampedAndStoredBack) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(key(0xE032));
    EXPECT_EQ(app()->pitch, -13);
    size_t at = frame();
    EXPECT_EQ(app()->pitch, -12);
    // One pitch step moves the centre by 0x4000, a quarter unit, so the limit of 12 steps is 3.0
    // units: -12 x 0x4000 = -0x30000.
    EXPECT_EQ(camera(at), lookAt(-0xA0000, -0x30000));  // looking at (0, -3.0, 0)
    EXPECT_TRUE(key(0xE031));
    at = frame();
    // From the stored -12 one step gives -11, a centre at -2.75. Had -13 been kept, the step would
    // have landed on -12 and the picture would not have moved.
    EXPECT_EQ(camera(at), lookAt(-0xA0000, -11 * 0x4000));
    for (int i = 0; i < 30; ++i) key(0xE031);
    at = frame();
    EXPECT_EQ(app()->pitch, 12);
    EXPECT_EQ(camera(at), lookAt(-0xA0000, 0x30000));
    // The listed case for a centre at (0, 3.0, 0).
    const std::vector<int64_t> kCentre3 = {-0x1002A, 0,        0,        0,       0,       0xF550,
                                           -0x498C,  0,        0,        -0x4999, -0xF528, 0,
                                           0,        -0x2DFFA, -0x99390, 0x10000};
    // The comparison with lookAt() would pass even if the builder itself changed, since both sides
    // come from it; these fixed numbers pin the builder too.
    EXPECT_EQ(camera(at), kCentre3);
}

TEST_F(SkyboxApplet, TurnKeysFreezeAndResumeTheTurn) {
    ASSERT_TRUE(start());  // frame with 0
    frame();               // 1
    size_t at = frame();   // 2
    EXPECT_EQ(rotation(at)[0], 2 * 0x10000);
    // The angle is the counter plus the offset. The frame that drew 2 left the counter at 3, so an
    // offset of -1 gives 2 again, and with the automatic turn off the counter stays at 3.
    EXPECT_TRUE(key(0xE033));
    EXPECT_FALSE(app()->autoTurn);
    EXPECT_EQ(app()->yawOffset, -1);
    for (int i = 0; i < 3; ++i) {
        at = frame();  // the counter's last step and the offset's cancel out: it stands at 2
        EXPECT_EQ(rotation(at)[0], 2 * 0x10000);
    }
    EXPECT_TRUE(key(0xE034));  // by hand the other way
    EXPECT_EQ(app()->yawOffset, 0);
    at = frame();
    // With the offset back at 0 the angle is the bare counter, 3, although the turn is still
    // stopped.
    EXPECT_EQ(rotation(at)[0], 3 * 0x10000);
    EXPECT_TRUE(key(0xE035));
    EXPECT_TRUE(app()->autoTurn);
    // The first frame after the turn is switched on draws the 3 that was already reached and only
    // then counts up, so nothing is skipped.
    for (int degrees = 3; degrees <= 5; ++degrees) {
        at = frame();  // on from the counter and the offset as they stood
        EXPECT_EQ(rotation(at)[0], degrees * 0x10000);
    }
}

TEST_F(SkyboxApplet, KeysOutsideTheTableAreAnsweredFalse) {
    ASSERT_TRUE(start());
    frame();
    // A copy by value, since the record itself would show any change on both sides of the
    // comparisons below.
    const SkyboxApp before = *app();
    for (uint16_t code : {0xE024, 0xE021, 0xE02B, 0xE036, 0x0041}) {
        EXPECT_FALSE(key(code)) << std::hex << code;
        // A press that the keys do not take is still answered true, and goes no further.
        const size_t mark = journal().size();
        EXPECT_TRUE(event(EvtKeyPress, code));
        EXPECT_TRUE(event(EvtKeyRelease, code));
        // An unchanged journal means that such a press neither logs, draws nor touches a timer.
        EXPECT_EQ(journal().size(), mark);
    }
    EXPECT_EQ(app()->zoom, before.zoom);
    EXPECT_EQ(app()->pitch, before.pitch);
    EXPECT_EQ(app()->yawOffset, before.yawOffset);
    EXPECT_EQ(app()->autoTurn, before.autoTurn);
    EXPECT_EQ(app()->turnCounter, before.turnCounter);
}

TEST_F(SkyboxApplet, ClearKeyCancelsTheTimerAndIsAnsweredFalse) {
    ASSERT_TRUE(start());
    // The false answer does not mean that nothing happened: the key has still stopped the frame
    // timer, and with it the drawing.
    EXPECT_FALSE(key(KeyClr));
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    const size_t mark = journal().size();
    // At a 1 ms interval this is time for many frames, so a timer left behind would show as a
    // swap.
    platform_.advance(50);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 0u);
}

TEST_F(SkyboxApplet, PressedKeyActsTwiceAndRepeatsWhileHeld) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtKeyPress, 0xE022));
    EXPECT_EQ(app()->zoom, 2);  // the press, and the EvtKey it hands on to itself
    size_t at = frame();        // drawn with 2, then the held key once more
    // Zoom 2 puts the eye at -8.0. The held key is applied after the drawing, so the 3 seen in the
    // record would only show in the next frame.
    EXPECT_EQ(camera(at), lookAt(-8 * 0x10000, 0));
    EXPECT_EQ(app()->zoom, 3);
    EXPECT_TRUE(event(EvtKeyRelease, 0xE022));
    frame();
    EXPECT_EQ(app()->zoom, 3);
}

TEST_F(SkyboxApplet, MissingLeftFaceKeepsItsTextureWithoutAnImage) {
    platform_.removeFile("skybox_left.ppm");
    ASSERT_TRUE(start());
    EXPECT_EQ(journal().log(), kStartLog);  // nothing said about the missing file
    EXPECT_EQ(app()->faceImages[FaceLeft], nullptr);
    const auto names = textureNames();
    ASSERT_EQ(names.size(), 6u);
    auto images = journal().named("glTexImage2D");
    // A face without a file still gets a texture name but no upload, so from the left face on the
    // upload index no longer equals the face number; the list below maps one to the other.
    ASSERT_EQ(images.size(), 5u);
    const int loaded[5] = {FaceTop, FaceBottom, FaceRight, FaceFront, FaceBack};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(images[i].bytes, FacePixels(loaded[i]));
    // The left face's name is made and set up like the others, with no image between.
    size_t leftGen = Journal::npos;
    for (size_t i = 0, seen = 0; i < journal().size() && leftGen == Journal::npos; ++i) {
        // seen goes up only at a glGenTextures entry, because the name is compared first, so this
        // stops at the third one, the left face's.
        if (journal()[i].name == "glGenTextures" && seen++ == FaceLeft) leftGen = i;
    }
    ASSERT_NE(leftGen, Journal::npos);
    const size_t nextGen = journal().find("glGenTextures", leftGen + 1);
    ASSERT_NE(nextGen, Journal::npos);
    const auto between = [&](const char* name) {
        // Both counts run to the end of the journal, so their difference is the number of calls
        // from leftGen up to, but not including, nextGen.
        return journal().count(name, leftGen) - journal().count(name, nextGen);
    };
    EXPECT_EQ(between("glTexParameterx"), 4u);
    EXPECT_EQ(between("glTexEnvx"), 1u);
    EXPECT_EQ(between("glTexImage2D"), 0u);
    // The x = +12.0 fan (the fourth) still binds the left face's name.
    const size_t at = frame();
    EXPECT_EQ(journal().named("glBindTexture", at).at(3).args,
              Args({GL_TEXTURE_2D, names[FaceLeft]}));
}

TEST_F(SkyboxApplet, SuspendThenFreeHookGivesEverythingBackOnce) {
    ASSERT_TRUE(start());
    frame();
    const auto names = textureNames();
    // The addresses are noted before the suspend, which sets the record's pointers to null.
    std::vector<int64_t> images;
    for (unsigned char* image : app()->faceImages)
        images.push_back(reinterpret_cast<intptr_t>(image));
    const size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppSuspend));

    auto deletes = journal().named("glDeleteTextures", mark);
    ASSERT_EQ(deletes.size(), 6u);
    std::vector<int64_t> deleted;
    for (const Call& c : deletes) {
        EXPECT_EQ(c.args[0], 1);
        deleted.push_back(c.values.at(0));
    }
    EXPECT_EQ(deleted, names);  // one call per face, in face order
    std::vector<int64_t> freed;
    for (const Call& c : journal().named("Helper_Free", mark)) freed.push_back(c.args[0]);
    // The lists must be equal, so the suspend frees the six images in face order and nothing else;
    // the applet record has to survive it.
    EXPECT_EQ(freed, images);
    // Textures and images first, while the context is current; the timers last.
    const size_t lastDelete = journal().find("Helper_Free", mark);
    // lastDelete is the position of the first Helper_Free after the mark. The two checks put the
    // first texture deletion before the first image is freed, and that before the context is
    // changed.
    EXPECT_LT(journal().find("glDeleteTextures", mark), lastDelete);
    EXPECT_LT(lastDelete, journal().find("eglMakeCurrent", mark));
    EXPECT_LT(journal().find("eglTerminate", mark), journal().find("Shell_CancelTimer", mark));
    // The zeros and nulls are what lets the teardown run a second time: the release below finds
    // nothing left to delete or free except the record.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(app()->faceTextures[i], 0u);
        EXPECT_EQ(app()->faceImages[i], nullptr);
    }
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);

    const size_t afterSuspend = journal().size();
    releaseApplet();
    EXPECT_EQ(journal().count("glDeleteTextures", afterSuspend), 0u);
    EXPECT_EQ(journal().count("Helper_Free", afterSuspend), 1u);  // the record alone
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(SkyboxApplet, ResumeReloadsTheFacesAndKeepsTheCamera) {
    ASSERT_TRUE(start());
    for (int i = 0; i < 3; ++i) key(0xE022);  // zoom 3
    for (int i = 0; i < 2; ++i) key(0xE032);  // pitch -2
    // The frame in start() and these five leave the counter at 6. The yaw keys then stop the turn,
    // so the next frame draws 6 + 4 = 10 degrees without counting on.
    for (int i = 0; i < 5; ++i) frame();
    for (int i = 0; i < 4; ++i) key(0xE034);  // yaw 4, the turn stops
    frame();
    // A counter already at 0 would prove nothing about the reset that the resume is expected to
    // make.
    ASSERT_GT(app()->turnCounter, 0);
    EXPECT_TRUE(event(EvtAppSuspend));

    const size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppResume));
    EXPECT_EQ(journal().log(mark), kStartLog);
    EXPECT_EQ(journal().count("FileMgr_OpenFile", mark), 6u);
    auto images = journal().named("glTexImage2D", mark);
    ASSERT_EQ(images.size(), 6u);
    for (int face = 0; face < 6; ++face) EXPECT_EQ(images[face].bytes, FacePixels(face));
    EXPECT_EQ(app()->zoom, 3);
    EXPECT_EQ(app()->pitch, -2);
    EXPECT_EQ(app()->yawOffset, 4);
    EXPECT_TRUE(app()->autoTurn);  // on again after every start-up
    // The first frame after the resume: counter back at 0, so the turn is the offset alone.
    EXPECT_EQ(rotation(mark), Args({4 * 0x10000, 0, 0x10000, 0}));
    // Zoom 3 gives an eye at -7.0 and pitch -2 a centre at -0.5, so the kept values reach the
    // picture and not just the record.
    EXPECT_EQ(camera(mark), lookAt(-7 * 0x10000, -2 * 0x4000));
    EXPECT_EQ(app()->turnCounter, 1);
    EXPECT_EQ(platform_.nextTimerDelay(), 1);
}

TEST_F(SkyboxApplet, StopIsAnsweredFalseAndKeepsEverything) {
    ASSERT_TRUE(start());
    const size_t mark = journal().size();
    EXPECT_FALSE(event(EvtAppStop));
    // The stop event must not reach any platform call at all, unlike the suspend, which tears
    // everything down; a timer cancelled here would already fail the test.
    EXPECT_EQ(journal().size(), mark);
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("EGLService"), 1u);
    EXPECT_NE(app()->faceImages[FaceFront], nullptr);
}

// Four of the fixed-point routines are the module's own exports; the dot product and the
// in-place normalisation stay inside.
TEST_F(SkyboxApplet, ExportsFourFixedPointRoutines) {
    for (const char* name : {"xxgluSqrtFx", "xxgluCrossFx", "xxgluUnitFx", "xxgluLookAtMatrixFx"})
        EXPECT_NE(module_->symbol(name), nullptr) << name;
    for (const char* name : {"xxgluDotFx", "xxgluNormalizeFx"})
        EXPECT_EQ(module_->symbol(name), nullptr) << name;
    auto sqrtFx = reinterpret_cast<decltype(&xxgluSqrtFx)>(module_->symbol("xxgluSqrtFx"));
    ASSERT_NE(sqrtFx, nullptr);
    // The root of 2.0 comes out as 0x16A00, or 1.4140625, while the nearest 16.16 value is
    // 0x16A09. The exact comparison holds the routine to its own precision, on which the camera
    // matrices depend.
    EXPECT_EQ(sqrtFx(0x20000), 0x16A00);
    auto unitFx = reinterpret_cast<decltype(&xxgluUnitFx)>(module_->symbol("xxgluUnitFx"));
    ASSERT_NE(unitFx, nullptr);
    const VectorFx source = {0x30000, 0x40000, 0};
    VectorFx destination = {};
    const size_t mark = journal().size();
    // A 3-4-5 triangle: the length 5.0 is returned, and the parts are 0.6 and 0.8 cut off, not
    // rounded: 0.8 x 65536 = 52428.8 becomes 52428, which is 0xCCCC.
    EXPECT_EQ(unitFx(&source, &destination), 0x50000);
    EXPECT_EQ(destination.x, 0x9999);
    EXPECT_EQ(destination.y, 0xCCCC);
    EXPECT_EQ(journal().count("Helper_MemCopy", mark), 1u);  // the platform's copy
}

TEST_F(SkyboxApplet, OtherClassesAreRefused) {
    int status = 0;
    EXPECT_EQ(module_->create(0x0101E37B, &status), nullptr);
    EXPECT_EQ(status, 1);
    // The refusal comes before any applet record is allocated, so there is nothing to give back.
    EXPECT_EQ(platform_.allocationCount(), 1u);  // the module object alone
}

// Beyond what a 16.16 angle holds (32767 degrees) the box goes on turning one degree a frame.
TEST_F(SkyboxApplet, TurnKeepsGoingPastTheAngleRange) {
    ASSERT_TRUE(start());
    // The record is written directly to get near the limit without drawing thousands of frames.
    // The sums run from 32766 to 32771, so the third of the six frames is the first past 32767.
    app()->turnCounter = 32765;
    app()->yawOffset = 1;
    int64_t previous = -1;
    for (int i = 0; i < 6; ++i) {
        const size_t at = frame();
        const int64_t angle = rotation(at).at(0);
        ASSERT_EQ(angle % 0x10000, 0);
        // The C++ remainder keeps the sign, so 360 is added to bring negative angles into 0 to
        // 359. A plain 16-bit wrap would be caught: 32768 should give 8, but -32768 gives 352.
        const int64_t degrees = ((angle / 0x10000) % 360 + 360) % 360;
        if (previous >= 0) {
            EXPECT_EQ(degrees, (previous + 1) % 360) << "frame " << i;
        }
        // The bounds are the whole degrees that a signed 16.16 value can hold, so the angle passed
        // to GL must have been brought back into range and not just computed wider.
        EXPECT_GE(angle, -32768LL * 0x10000);
        EXPECT_LE(angle, 32767LL * 0x10000);
        previous = degrees;
    }
}

}  // namespace
}  // namespace velkar::test
