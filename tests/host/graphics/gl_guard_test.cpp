// gl_guard_test.cpp - test side: the GL guard as a handset's GL: the limits of the run's device
// profile answered by every getter and enforced before Mesa, whose own limits are higher, sees
// a call past them; and the same limits held against Mesa's.
#include <GLES/gl.h>

#include <functional>
#include <string>

#include "host/graphics/egl_adapter.h"
#include "host/graphics/gl_guard.h"
#include "host/graphics/mesa_limits.h"
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

// A small handset: every limit below both Mesa's and the default handset's.
host::GlLimits SmallGl() {
    // Limits not set here keep the defaults of GlLimits. The getter test relies on that for the
    // colour, depth and stencil bits it expects.
    host::GlLimits l;
    l.maxTextureSize = 256;
    l.maxTextureUnits = 2;
    l.maxLights = 4;
    l.maxClipPlanes = 1;
    l.maxModelviewStackDepth = 3;
    l.maxProjectionStackDepth = 2;
    l.maxTextureStackDepth = 2;
    l.maxViewportDims = {320, 256};
    l.aliasedPointSizeRange = {1, 8};
    // The 2.5 is there for its fraction: it shows how each getter converts, 3 as an integer and
    // 0x28000 as 16.16 fixed point.
    l.aliasedLineWidthRange = {1, 2.5};
    l.smoothPointSizeRange = {1, 1};
    l.smoothLineWidthRange = {1, 1};
    l.subpixelBits = 4;
    l.extensions = "GL_OES_fixed_point GL_OES_read_format";
    return l;
}

// The skybox started on the small handset (its context current in every call as the module),
// the module's GL service table at hand.
class HandsetGl : public ::testing::Test {
  protected:
    // Runs anew for each test. A failed ASSERT here keeps the test body from running, so the tests
    // use session_ without checking it.
    void SetUp() override {
        host::RunPlan plan;
        plan.device.width = 128;
        plan.device.height = 160;
        plan.device.gl = SmallGl();
        session_ = hosttest::Open(hosttest::LoadApp(VELKAR_03_APP_DIR), hosttest::Quiet(), plan);
        ASSERT_TRUE(session_);
        ASSERT_TRUE(session_->start());
    }
    // Called even when SetUp failed, so session_ may still be null if the open did not succeed.
    void TearDown() override {
        if (session_) session_->stop();
    }
    // Runs f as the module with the GL table, the pending errors taken first.
    void asModule(const std::function<void(const GLServiceOps&)>& f) {
        // One glGetError call takes one error, hence the loop. Anything left over from starting
        // the app would otherwise be read as an error of f.
        hosttest::AsModuleWithGl(*session_, [&](const GLServiceOps& gl) {
            while (gl.glGetError() != GL_NO_ERROR) {
            }
            f(gl);
        });
    }
    // Owned by the fixture and stopped in TearDown before it is destroyed.
    std::unique_ptr<host::Session> session_;
};

TEST_F(HandsetGl, EveryGetterAnswersTheHandsetsLimits) {
    asModule([](const GLServiceOps& gl) {
        // For a limit with a single value, second is -7, the number the result array is filled
        // with beforehand. A getter that wrote two values where one is due would overwrite it and
        // fail.
        struct Integer {
            GLenum pname;
            GLint first, second;
        };
        for (const Integer& c :
             {Integer{GL_MAX_TEXTURE_SIZE, 256, -7}, Integer{GL_MAX_TEXTURE_UNITS, 2, -7},
              Integer{GL_MAX_LIGHTS, 4, -7}, Integer{GL_MAX_CLIP_PLANES, 1, -7},
              Integer{GL_MAX_MODELVIEW_STACK_DEPTH, 3, -7},
              Integer{GL_MAX_PROJECTION_STACK_DEPTH, 2, -7},
              Integer{GL_MAX_TEXTURE_STACK_DEPTH, 2, -7}, Integer{GL_MAX_VIEWPORT_DIMS, 320, 256},
              Integer{GL_ALIASED_LINE_WIDTH_RANGE, 1, 3},  // 1 and 2.5
              Integer{GL_SUBPIXEL_BITS, 4, -7}, Integer{GL_RED_BITS, 5, -7},
              Integer{GL_GREEN_BITS, 6, -7}, Integer{GL_DEPTH_BITS, 16, -7},
              Integer{GL_STENCIL_BITS, 0, -7}}) {
            // Refilled for every query, so one answer cannot pass for the next.
            GLint v[2] = {-7, -7};
            gl.glGetIntegerv(c.pname, v);
            EXPECT_EQ(v[0], c.first) << std::hex << c.pname;
            EXPECT_EQ(v[1], c.second) << std::hex << c.pname;
        }
        // Not a limit: Mesa's own answer.
        GLint mode = 0;
        // An ordinary state query has to go through the guard untouched; GL_MODELVIEW is the mode
        // GL starts in.
        gl.glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        EXPECT_STREQ(reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)),
                     "GL_OES_fixed_point GL_OES_read_format");
        // The text depends on the driver in use, so it is only required not to be empty.
        EXPECT_NE(std::string(reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER))), "");
        // None of the queries above may leave an error behind, the guarded ones included.
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    // The getters the service has no entry for, through eglGetProcAddress as an applet gets them.
    using GetFixed = void(GL_APIENTRY*)(GLenum, GLfixed*);
    using GetFloat = void(GL_APIENTRY*)(GLenum, GLfloat*);
    using GetBoolean = void(GL_APIENTRY*)(GLenum, GLboolean*);
    // Looked up by name and cast to the real signatures, because the service table has no fields
    // for these three.
    auto getFixed = reinterpret_cast<GetFixed>(host::GuardedGetter("glGetFixedv"));
    auto getFloat = reinterpret_cast<GetFloat>(host::GuardedGetter("glGetFloatv"));
    auto getBoolean = reinterpret_cast<GetBoolean>(host::GuardedGetter("glGetBooleanv"));
    ASSERT_TRUE(getFixed && getFloat && getBoolean);
    EXPECT_EQ(host::GuardedGetter("glGetIntegerv"), nullptr) << "the service has that one";
    // The service table is not needed here, but asModule still is: it makes the session's context
    // current for the getters.
    asModule([&](const GLServiceOps&) {
        GLfixed fixed[2] = {0, 0};
        getFixed(GL_ALIASED_LINE_WIDTH_RANGE, fixed);
        // In 16.16 fixed point 1 is 0x10000, and 2.5 is 2.5 * 65536 = 0x28000.
        EXPECT_EQ(fixed[0], 0x10000);
        EXPECT_EQ(fixed[1], 0x28000);
        GLfloat real[2] = {0, 0};
        getFloat(GL_ALIASED_POINT_SIZE_RANGE, real);
        EXPECT_EQ(real[0], 1.0f);
        EXPECT_EQ(real[1], 8.0f);
        getFloat(GL_MAX_TEXTURE_SIZE, real);
        EXPECT_EQ(real[0], 256.0f);
        GLboolean yes[2] = {GL_FALSE, GL_FALSE};
        getBoolean(GL_MAX_CLIP_PLANES, yes);
        // A boolean query answers whether the value is nonzero: the one clip plane gives true, the
        // 0 stencil bits give false.
        EXPECT_EQ(yes[0], GL_TRUE);
        getBoolean(GL_STENCIL_BITS, yes);
        EXPECT_EQ(yes[0], GL_FALSE);
    });
}

// One call or a few past a limit: the error the applet's next glGetError answers, and what Mesa
// holds afterwards (it never saw the call).
struct PastLimit {
    // Also the suffix of the generated test's name, so it must be unique among the cases and hold
    // only letters, digits and underscores.
    const char* name;
    std::function<void(const GLServiceOps&)> call;
    // GL_NO_ERROR marks the cases that stay within a limit, or are clamped to it, and so must go
    // through.
    GLenum error;
    GLenum query;  // what Mesa is asked afterwards (0: nothing)
    // Compared with the first value Mesa returns, except for GL_VIEWPORT, where it is the width.
    GLint answer;  // and answers
};

// Found by gtest through the argument's type. Without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const PastLimit& c, std::ostream* os) { *os << c.name; }

// Every case has its own session from the fixture's SetUp, so a matrix mode, stack depth or active
// unit changed by one case does not reach the next.
class HandsetGlRefuses : public HandsetGl, public ::testing::WithParamInterface<PastLimit> {};

// Makes the call through the guarded table, reads the error there, then asks Mesa directly. The
// two views together show that a refused call left Mesa's state as it was.
TEST_P(HandsetGlRefuses, ACallPastTheHandsetsLimitBeforeMesaSeesIt) {
    const PastLimit& c = GetParam();
    asModule([&](const GLServiceOps& gl) {
        c.call(gl);
        EXPECT_EQ(gl.glGetError(), c.error);
        // A second read must find nothing, which also shows that the guard and Mesa did not each
        // record an error for the one call.
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "answered once";
        if (c.query) {
            // Four values, because GL_VIEWPORT writes x, y, width and height; the other queries
            // used here write one.
            GLint v[4] = {-1, -1, -1, -1};
            ::glGetIntegerv(c.query, v);  // Mesa's own answer
            // Index 2 is the viewport's width. In the clamped case 2000 was asked for and Mesa
            // must hold 320.
            EXPECT_EQ(v[c.query == GL_VIEWPORT ? 2 : 0], c.answer);
        }
    });
}

const GLubyte kTexels[4] = {};

INSTANTIATE_TEST_SUITE_P(
    Cases, HandsetGlRefuses,
    ::testing::Values(
        PastLimit{"texture_side",
                  [](const GLServiceOps& gl) {
                      // One side past the limit is enough: 512 is above 256, although the height
                      // is only 1.
                      gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 1, 0, GL_RGBA,
                                      GL_UNSIGNED_BYTE, nullptr);
                  },
                  GL_INVALID_VALUE, 0, 0},
        PastLimit{"texture_side_of_a_level",
                  [](const GLServiceOps& gl) {
                      // The limit halves with each mipmap level. At level 1 a side may be 256 / 2
                      // = 128, so a height of 256 is refused here though level 0 would take it.
                      gl.glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 1, 256, 0, GL_RGBA,
                                      GL_UNSIGNED_BYTE, nullptr);
                  },
                  GL_INVALID_VALUE, 0, 0},
        PastLimit{"texture_at_the_limit",
                  [](const GLServiceOps& gl) {
                      // The limit itself is allowed: 256 passes where 512 was refused.
                      gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA,
                                      GL_UNSIGNED_BYTE, nullptr);
                  },
                  GL_NO_ERROR, 0, 0},
        PastLimit{"modelview_push",
                  [](const GLServiceOps& gl) {
                      // A stack starts with one matrix on it, so two pushes fill the three places.
                      // The third is refused and Mesa's depth stays at 3.
                      gl.glPushMatrix();
                      gl.glPushMatrix();
                      gl.glPushMatrix();  // a fourth matrix on a stack of three
                  },
                  GL_STACK_OVERFLOW, GL_MODELVIEW_STACK_DEPTH, 3},
        PastLimit{"modelview_pop",
                  [](const GLServiceOps& gl) {
                      // The first pop returns to depth 1. The last matrix cannot be popped, so the
                      // second pop is the one refused.
                      gl.glPushMatrix();
                      gl.glPopMatrix();
                      gl.glPopMatrix();
                  },
                  GL_STACK_UNDERFLOW, GL_MODELVIEW_STACK_DEPTH, 1},
        PastLimit{"projection_push",
                  [](const GLServiceOps& gl) {
                      // With room for two matrices, the first push fits and the second overflows.
                      // The modelview limit of 3 would have let it pass, so each stack must be
                      // held to its own limit.
                      gl.glMatrixMode(GL_PROJECTION);
                      gl.glPushMatrix();
                      gl.glPushMatrix();
                  },
                  GL_STACK_OVERFLOW, GL_PROJECTION_STACK_DEPTH, 2},
        PastLimit{"texture_stack_per_unit",
                  [](const GLServiceOps& gl) {
                      // Unit 1's stack is filled first. If depth were counted over all units
                      // together, unit 0's first push would be refused and Mesa would answer 1 for
                      // the active unit 0, not the 2 expected.
                      gl.glMatrixMode(GL_TEXTURE);
                      gl.glActiveTexture(GL_TEXTURE1);
                      gl.glPushMatrix();
                      gl.glActiveTexture(GL_TEXTURE0);
                      gl.glPushMatrix();  // unit 0's own stack: room for one
                      gl.glPushMatrix();
                  },
                  GL_STACK_OVERFLOW, GL_TEXTURE_STACK_DEPTH, 2},
        PastLimit{"texture_unit", [](const GLServiceOps& gl) { gl.glActiveTexture(GL_TEXTURE2); },
                  GL_INVALID_ENUM, GL_ACTIVE_TEXTURE, GL_TEXTURE0},
        PastLimit{"client_texture_unit",
                  [](const GLServiceOps& gl) { gl.glClientActiveTexture(GL_TEXTURE3); },
                  GL_INVALID_ENUM, GL_CLIENT_ACTIVE_TEXTURE, GL_TEXTURE0},
        PastLimit{
            "texture_coordinate_unit",
            [](const GLServiceOps& gl) { gl.glMultiTexCoord4x(GL_TEXTURE2, 0, 0, 0, 0x10000); },
            GL_INVALID_ENUM, 0, 0},
        PastLimit{"last_texture_unit",
                  [](const GLServiceOps& gl) { gl.glActiveTexture(GL_TEXTURE1); }, GL_NO_ERROR,
                  GL_ACTIVE_TEXTURE, GL_TEXTURE1},
        PastLimit{"light_enabled", [](const GLServiceOps& gl) { gl.glEnable(GL_LIGHT4); },
                  GL_INVALID_ENUM, 0, 0},
        PastLimit{"light_disabled", [](const GLServiceOps& gl) { gl.glDisable(GL_LIGHT7); },
                  GL_INVALID_ENUM, 0, 0},
        PastLimit{"light_parameter",
                  [](const GLServiceOps& gl) { gl.glLightx(GL_LIGHT4, GL_SPOT_EXPONENT, 0); },
                  GL_INVALID_ENUM, 0, 0},
        PastLimit{"light_parameters",
                  [](const GLServiceOps& gl) {
                      static const GLfixed position[4] = {0, 0, 0x10000, 0};
                      // The array form has to be held to the same light numbers as glLightx: four
                      // lights are GL_LIGHT0 to GL_LIGHT3.
                      gl.glLightxv(GL_LIGHT5, GL_POSITION, position);
                  },
                  GL_INVALID_ENUM, 0, 0},
        PastLimit{"last_light",
                  [](const GLServiceOps& gl) { gl.glLightx(GL_LIGHT3, GL_SPOT_EXPONENT, 0); },
                  GL_NO_ERROR, 0, 0},
        PastLimit{"clip_plane", [](const GLServiceOps& gl) { gl.glEnable(GL_CLIP_PLANE1); },
                  GL_INVALID_ENUM, 0, 0},
        PastLimit{"first_clip_plane",
                  [](const GLServiceOps& gl) {
                      // A limit of one plane allows index 0 alone. Both calls must pass, since
                      // disabling is checked against the limit as well.
                      gl.glEnable(GL_CLIP_PLANE0);
                      gl.glDisable(GL_CLIP_PLANE0);
                  },
                  GL_NO_ERROR, 0, 0},
        PastLimit{"viewport_clamped",
                  [](const GLServiceOps& gl) { gl.glViewport(0, 0, 2000, 100); }, GL_NO_ERROR,
                  GL_VIEWPORT, 320}),
    [](const ::testing::TestParamInfo<PastLimit>& tested) {
        // Gives each case its own name in the test output instead of an index.
        return std::string(tested.param.name);
    });

TEST_F(HandsetGl, EglGetProcAddressHandsOutTheGuardedEntriesOnly) {
    asModule([&](const GLServiceOps& gl) {
        void* service = nullptr;
        // ASSERT_EQ returns from this lambda only. That is enough, as everything that needs the
        // service is inside it.
        ASSERT_EQ(
            Shell_CreateInstance(host::SessionTesting(*session_).shell(), ClsEGLService, &service),
            StatusSuccess);
        const EGLServiceOps& egl = *static_cast<EGLService*>(service)->ops;
        // Casts to void* so that entries of different signatures can be compared by address.
        auto proc = [&](const char* name) {
            return reinterpret_cast<void*>(egl.eglGetProcAddress(name));
        };
        // The same entries as the service's table, past which nothing reaches Mesa.
        EXPECT_EQ(proc("glTexImage2D"), reinterpret_cast<void*>(gl.glTexImage2D));
        EXPECT_EQ(proc("glPushMatrix"), reinterpret_cast<void*>(gl.glPushMatrix));
        // This getter has no field in the service table, so its address is compared with the one
        // GuardedGetter gives.
        EXPECT_EQ(proc("glGetFloatv"), host::GuardedGetter("glGetFloatv"));
        // A name outside the guarded entries answers null instead of a pointer straight into Mesa.
        EXPECT_EQ(proc("eglCreateImageKHR"), nullptr);
        // Released last, because egl refers to the operations reached through this instance.
        Object_Release(service);
    });
}

TEST(MesaLimits, AHandsetAskingMoreThanMesaGivesIsNamed) {
    host::GlLimits mesa;
    std::string error;
    // Everything below compares with these limits, so a failed read ends the test here.
    ASSERT_TRUE(host::ReadMesaGlLimits(16, &mesa, &error)) << error;
    EXPECT_EQ(host::GlLimitsAbove(host::GlLimits(), mesa), "")
        << "the default handset is within any Mesa";
    // A handset may ask for exactly what Mesa gives; only more than that is reported.
    EXPECT_EQ(host::GlLimitsAbove(mesa, mesa), "");
    // One change made to the default limits, and the start of the message it must lead to.
    struct Above {
        std::function<void(host::GlLimits&)> change;
        std::string error;
    };
    auto text = [](int v) { return std::to_string(v); };
    // Numbers are built from what Mesa reported, so the cases hold on any driver. In the viewport
    // case only the height is raised, yet the message gives both sides. The point size case goes
    // below the lower end of the range, not above the upper.
    for (const Above& c : {
             Above{[&](host::GlLimits& l) { l.maxTextureSize = mesa.maxTextureSize * 2; },
                   "GL_MAX_TEXTURE_SIZE " + text(mesa.maxTextureSize * 2) + " is above the " +
                       text(mesa.maxTextureSize) + " Mesa gives"},
             Above{
                 [&](host::GlLimits& l) { l.maxTextureStackDepth = mesa.maxTextureStackDepth + 1; },
                 "GL_MAX_TEXTURE_STACK_DEPTH " + text(mesa.maxTextureStackDepth + 1) +
                     " is above the " + text(mesa.maxTextureStackDepth) + " Mesa gives"},
             Above{[&](host::GlLimits& l) { l.stencilBits = mesa.stencilBits + 1; },
                   "GL_STENCIL_BITS " + text(mesa.stencilBits + 1) + " is above the " +
                       text(mesa.stencilBits) + " Mesa gives"},
             Above{[&](host::GlLimits& l) { l.maxViewportDims[1] = mesa.maxViewportDims[1] + 1; },
                   "GL_MAX_VIEWPORT_DIMS " + text(host::GlLimits().maxViewportDims[0]) + "x" +
                       text(mesa.maxViewportDims[1] + 1) + " is above the " +
                       text(mesa.maxViewportDims[0]) + "x" + text(mesa.maxViewportDims[1]) +
                       " Mesa gives"},
             Above{[&](host::GlLimits& l) { l.smoothPointSizeRange[0] = 0; },
                   "GL_SMOOTH_POINT_SIZE_RANGE 0 to 1 is outside the "},
             Above{[&](host::GlLimits& l) { l.extensions += " GL_OES_matrix_palette_of_dreams"; },
                   "GL_EXTENSIONS names GL_OES_matrix_palette_of_dreams, which Mesa does not "
                   "have"},
         }) {
        // Starts from the defaults each time, so the one change is the only possible reason for
        // the message.
        host::GlLimits wanted;
        c.change(wanted);
        std::string why = host::GlLimitsAbove(wanted, mesa);
        // Only the beginning is compared: the point size message goes on after the expected text.
        EXPECT_EQ(why.substr(0, c.error.size()), c.error);
        EXPECT_FALSE(why.empty());
    }
}

TEST(MesaLimits, ASessionOnAHandsetAboveMesaDoesNotOpen) {
    host::RunPlan plan;
    plan.device.name = "giant";
    // The first extension is accepted and the second is not, so the message must name just the
    // second.
    plan.device.gl.extensions = "GL_OES_fixed_point GL_OES_no_such_thing";
    plan.app = hosttest::Spine();
    std::string error;
    // The limits are checked while opening: no session comes back and the reason, with the
    // device's name, is left in error.
    auto s = host::Session::Open(plan, hosttest::Quiet(), &error);
    EXPECT_FALSE(s);
    EXPECT_EQ(error,
              "velkar: device 'giant': GL_EXTENSIONS names GL_OES_no_such_thing, which Mesa does "
              "not have");
}

TEST(NamesExtension, MatchesWholeWordsOnly) {
    // The names wanted stand first, in the middle and last. GL_OES_fixed is only the start of a
    // name and OES_read_format only the end of one, which a plain substring search would accept,
    // as it would the empty name.
    const std::string list = "GL_OES_fixed_point GL_OES_read_format GL_OES_point";
    EXPECT_TRUE(host::NamesExtension(list, "GL_OES_fixed_point"));
    EXPECT_TRUE(host::NamesExtension(list, "GL_OES_point"));
    EXPECT_TRUE(host::NamesExtension(list, "GL_OES_read_format"));
    EXPECT_FALSE(host::NamesExtension(list, "GL_OES_fixed"));
    EXPECT_FALSE(host::NamesExtension(list, "OES_read_format"));
    EXPECT_FALSE(host::NamesExtension(list, ""));
}

}  // namespace
