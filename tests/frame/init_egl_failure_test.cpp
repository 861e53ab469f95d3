// init_egl_failure_test.cpp - test side: every way the EGL set-up can fail ends it at that step,
// gives the native window back when it was taken, lets start-up go on to the GL defaults, and
// leaves what was made for the teardown to destroy.
#include "call_match.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

// The whole set-up when every step succeeds. A failing step ends it: the set-up made exactly
// the first `made` of these calls, and InitGLDefaults comes next.
const std::vector<std::string> kSetUp = {"eglGetDisplay",
                                         "eglGetError",
                                         "eglInitialize",
                                         "eglGetError",
                                         "eglGetConfigs",
                                         "Bitmap_QueryInterface",
                                         "eglCreateWindowSurface",
                                         "Object_Release",
                                         "eglGetError",
                                         "eglCreateContext",
                                         "eglGetError",
                                         "eglMakeCurrent",
                                         "eglGetError"};

// What the record kept, as the teardown shows it.
struct Kept {
    bool display, surface, context;
};

struct EglFailure {
    const char* what;
    void (*arrange)(FakePlatform&);
    size_t made;
    Kept kept;
};
void PrintTo(const EglFailure& c, std::ostream* os) { *os << c.what; }

// eglGetError answers EGL_SUCCESS n times, then the error.
void ErrorAfter(FakePlatform& p, int successes, EGLint error) {
    for (int i = 0; i < successes; ++i) p.queueResult("eglGetError", EGL_SUCCESS);
    p.queueResult("eglGetError", error);
}

const EglFailure kFailures[] = {
    {"display_none", [](FakePlatform& p) { p.setResult("eglGetDisplay", 0); }, 1, {0, 0, 0}},
    {"display_error", [](FakePlatform& p) { ErrorAfter(p, 0, EGL_BAD_DISPLAY); }, 2, {1, 0, 0}},
    {"initialize_false",
     [](FakePlatform& p) { p.setResult("eglInitialize", EGL_FALSE); },
     3,
     {1, 0, 0}},
    {"initialize_error",
     [](FakePlatform& p) { ErrorAfter(p, 1, EGL_NOT_INITIALIZED); },
     4,
     {1, 0, 0}},
    // No config listed: the config stays none, and an EGL refuses a surface for it.
    {"no_config",
     [](FakePlatform& p) {
         p.emptyConfigList();
         p.setResult("eglCreateWindowSurface", 0);
     },
     8,
     {1, 0, 0}},
    {"native_window_refused", [](FakePlatform& p) { p.failNativeWindow(); }, 6, {1, 0, 0}},
    {"surface_none",
     [](FakePlatform& p) { p.setResult("eglCreateWindowSurface", 0); },
     8,
     {1, 0, 0}},
    {"surface_error",
     [](FakePlatform& p) { ErrorAfter(p, 2, EGL_BAD_NATIVE_WINDOW); },
     9,
     {1, 1, 0}},
    {"context_none", [](FakePlatform& p) { p.setResult("eglCreateContext", 0); }, 10, {1, 1, 0}},
    {"context_error", [](FakePlatform& p) { ErrorAfter(p, 3, EGL_BAD_MATCH); }, 11, {1, 1, 1}},
    {"make_current_false",
     [](FakePlatform& p) { p.setResult("eglMakeCurrent", EGL_FALSE); },
     12,
     {1, 1, 1}},
    {"make_current_error",
     [](FakePlatform& p) { ErrorAfter(p, 4, EGL_BAD_ACCESS); },
     13,
     {1, 1, 1}},
};

class InitEGLFails : public SpineTest, public ::testing::WithParamInterface<EglFailure> {};

TEST_P(InitEGLFails, EndsAtTheFailingStepAndStartUpGoesOn) {
    const EglFailure& c = GetParam();
    c.arrange(platform_);
    size_t mark = journal().size();
    ASSERT_TRUE(start());

    size_t defaults = journal().find("glShadeModel", mark);
    ASSERT_NE(defaults, Journal::npos) << "InitGLDefaults did not run";
    auto setUp = Only(Slice(journal(), journal().find("Bitmap_GetInfo", mark) + 1, defaults),
                      {"egl", "Bitmap_", "Object_"});
    std::vector<std::string> expected(kSetUp.begin(), kSetUp.begin() + c.made);
    EXPECT_EQ(Names(setUp), expected);
    // The native window, when it was handed out, went back at once.
    if (c.made >= 8) {
        EXPECT_EQ(setUp.at(7).strings.at(0), "NativeWindow");
    }
    EXPECT_EQ(platform_.liveObjects("NativeWindow"), 0u);

    // The frames go on regardless, on whatever the record holds.
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);

    // The teardown destroys exactly what was made, and terminates a display that was got.
    const int64_t D = c.kept.display ? Addr(kFakeEglDisplay) : 0;
    const int64_t S = c.kept.surface ? Addr(kFakeEglSurface) : 0;
    const int64_t X = c.kept.context ? Addr(kFakeEglContext) : 0;
    mark = journal().size();
    releaseApplet();
    EXPECT_TRUE(CallsAre(Only(Slice(journal(), mark), {"egl"}), {{"eglMakeCurrent", {0, 0, 0, 0}},
                                                                 {"eglDestroyContext", {D, X}},
                                                                 {"eglDestroySurface", {D, S}},
                                                                 {"eglTerminate", {D}}}));
}

INSTANTIATE_TEST_SUITE_P(Table, InitEGLFails, ::testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.what); });

using InitEGL = SpineTest;

TEST_F(InitEGL, EmptyConfigListPassesNoConfigToTheSurface) {
    platform_.emptyConfigList();
    ASSERT_TRUE(start());
    auto surface = journal().named("eglCreateWindowSurface");
    ASSERT_EQ(surface.size(), 1u);
    EXPECT_EQ(surface[0].args.at(1), 0);  // config none
}

}  // namespace
}  // namespace velkar::test
