// startup_test.cpp - test side: EvtAppStart through AcquireServices, InitEGL and
// InitGLDefaults to the first frame, with every platform, EGL and GL call in order; start-up
// that cannot acquire its services; resume as a new start.
#include "call_match.h"
#include "capturing_shell.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

// Takes the 16.16 bit pattern as written. 0xFFFB0000 is too large for a positive signed 32-bit
// value; the cast gives -327680, which is -5 * 65536, or -5.0.
constexpr GLfixed Fx(uint32_t bits) { return static_cast<GLfixed>(bits); }

class StartUp : public SpineTest {
  protected:
    // Create the applet on the capturing shell and start it.
    bool startCapturing() {
        // Module_CreateInstance is called directly because the shell passed in has to be the
        // capturing one. Storing the result in applet_ hands the reference to the fixture for its
        // TearDown; on failure no event is sent.
        void* applet = nullptr;
        if (Module_CreateInstance(module_->module(), capturing_.shell(), kSpineClass, &applet) !=
            StatusSuccess)
            return false;
        applet_ = static_cast<AppletBase*>(applet);
        return event(EvtAppStart);
    }
    CapturingShell capturing_{platform_};
};

TEST_F(StartUp, MakesEveryCallInOrderWithTheDefaultValues) {
    // Creation is written out here instead of calling startCapturing so that the mark falls
    // between creation and start; the calls that creation makes stay out of the list.
    void* created = nullptr;
    ASSERT_EQ(Module_CreateInstance(module_->module(), capturing_.shell(), kSpineClass, &created),
              StatusSuccess);
    applet_ = static_cast<AppletBase*>(created);
    size_t mark = journal().size();
    ASSERT_TRUE(event(EvtAppStart));

    const int64_t D = Addr(kFakeEglDisplay), C = Addr(kFakeEglConfig), S = Addr(kFakeEglSurface),
                  X = Addr(kFakeEglContext);
    // Read after the start, because the window is handed out during it. The check for non-zero
    // keeps the surface argument below from matching on two nulls.
    const int64_t window = Addr(platform_.lastNativeWindow());
    ASSERT_NE(window, 0);
    auto calls = Slice(journal(), mark);
    // The list is complete: a further, missing or reordered call fails the match. The frustum runs
    // from -5.0 to 5.0 in both directions with near 10.0 and far 100.0 in 16.16, the clear colour
    // is 0.25, 0.5, 0.75, 1.0, and 0x4100 joins the colour bit 0x4000 with the depth bit 0x0100.
    // The viewport is the fake platform's default screen of 176 by 220.
    EXPECT_TRUE(CallsAre(calls, {
                                    {"Helper_DebugPrint", {}, "spine start"},
                                    // AcquireServices
                                    {"Shell_CreateInstance", {0x01014BC3}},
                                    {"Shell_CreateInstance", {0x01014BC4}},
                                    {"Shell_CreateInstance", {0x01001003}},
                                    {"Display_GetDeviceBitmap"},
                                    {"Bitmap_GetInfo", {12}},
                                    // InitEGL
                                    {"eglGetDisplay", {display()}},
                                    {"eglGetError"},
                                    {"eglInitialize", {D, 0, 0}},
                                    {"eglGetError"},
                                    {"eglGetConfigs", {D, kAny, 1, kAny}},
                                    {"Bitmap_QueryInterface", {0x01001045}},
                                    {"eglCreateWindowSurface", {D, C, window, kAny}},
                                    {"Object_Release", {}, "NativeWindow"},
                                    {"eglGetError"},
                                    {"eglCreateContext", {D, C, 0, 0}},
                                    {"eglGetError"},
                                    {"eglMakeCurrent", {D, S, S, X}},
                                    {"eglGetError"},
                                    // InitGLDefaults
                                    {"glShadeModel", {0x1D01}},
                                    {"glEnable", {0x0B71}},
                                    {"glHint", {0x0C50, 0x1102}},
                                    {"glViewport", {0, 0, 176, 220}},
                                    {"glMatrixMode", {0x1701}},
                                    {"glLoadIdentity"},
                                    {"glDisable", {0x0B50}},
                                    {"glDisable", {0x0BE2}},
                                    {"glFrustumx",
                                     {Fx(0xFFFB0000), Fx(0x00050000), Fx(0xFFFB0000),
                                      Fx(0x00050000), Fx(0x000A0000), Fx(0x00640000)}},
                                    {"glMatrixMode", {0x1700}},
                                    {"glLoadIdentity"},
                                    {"glGetError"},
                                    // The first frame, at once
                                    {"glClearColorx", {0x4000, 0x8000, 0xC000, 0x10000}},
                                    {"glClear", {0x4100}},
                                    {"eglSwapBuffers", {D, S}},
                                    {"Shell_SetTimer", {kSpineInterval, applet()}},
                                    {"Helper_DebugPrint", {}, "spine started"},
                                }));

    // The config array and the count are real places; the attribute list is five EGL_NONE.
    Call configs = journal().named("eglGetConfigs", mark).at(0);
    // kAny in the list above says nothing about the value, so these two arguments are checked
    // separately.
    EXPECT_NE(configs.args[1], 0);
    EXPECT_NE(configs.args[3], 0);
    ASSERT_EQ(capturing_.windowAttributes().size(), 1u);
    EXPECT_EQ(capturing_.windowAttributes()[0], std::vector<EGLint>(5, EGL_NONE));
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

// The viewport is the whole screen; the frustum is the same square one whatever the screen.
struct Screen {
    uint32_t width, height;
};
void PrintTo(const Screen& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class ScreenSize : public SpineTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(ScreenSize, ViewportCoversTheScreenAndTheFrustumStaysSquare) {
    platform_.setScreen(GetParam().width, GetParam().height);
    ASSERT_TRUE(start());
    // Filtering leaves one call of each name, so a second viewport or frustum would fail too. Only
    // the viewport follows the parameter; the frustum numbers are the same as in the full
    // sequence, -5 * 0x10000 being 0xFFFB0000.
    EXPECT_TRUE(CallsAre(
        Only(Slice(journal(), 0), {"glViewport", "glFrustumx"}),
        {{"glViewport", {0, 0, GetParam().width, GetParam().height}},
         {"glFrustumx",
          {-5 * 0x10000, 5 * 0x10000, -5 * 0x10000, 5 * 0x10000, 10 * 0x10000, 100 * 0x10000}}}));
}

// Taller than wide, square, wider than tall, and a single pixel. A frustum adjusted to the aspect
// ratio would fail on the first and third.
INSTANTIATE_TEST_SUITE_P(Table, ScreenSize,
                         ::testing::Values(Screen{176, 220}, Screen{240, 240}, Screen{320, 240},
                                           Screen{1, 1}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" +
                                    std::to_string(test.param.height);
                         });

// AcquireServices failing at each of its steps. Start-up stops there: no EGL set-up, no GL
// defaults, no frame and no timer. A failure after the EGL service has AcquireServices run the
// whole teardown at once, so nothing stays held; an earlier one keeps what it made (the GL
// service) until the free hook gives it back, without any EGL call.
struct AcquireFailure {
    const char* what;
    void (*arrange)(FakePlatform&);
    // The call that fails is part of this list, since the platform journals the request and then
    // refuses it.
    std::vector<ExpectedCall> acquire;  // the service steps made
    bool glHeldAfterStart;
    bool tornDownAtStart;  // AcquireServices ran the teardown itself
};
void PrintTo(const AcquireFailure& c, std::ostream* os) { *os << c.what; }

const ExpectedCall kCreateGL{"Shell_CreateInstance", {ClsGLService}};
const ExpectedCall kCreateEGL{"Shell_CreateInstance", {ClsEGLService}};
const ExpectedCall kCreateFiles{"Shell_CreateInstance", {ClsFileMgr}};
const ExpectedCall kGetBitmap{"Display_GetDeviceBitmap"};
const ExpectedCall kGetInfo{"Bitmap_GetInfo", {12}};

class AcquireServicesFails : public SpineTest,
                             public ::testing::WithParamInterface<AcquireFailure> {};

TEST_P(AcquireServicesFails, StartStopsAndNoTickReachesGLOrEGL) {
    const AcquireFailure& c = GetParam();
    c.arrange(platform_);
    // Created before the mark: creation makes a Shell_CreateInstance of its own, for the display,
    // which the Shell_ filter below would otherwise pick up.
    applet_ = module_->create(kSpineClass);
    ASSERT_NE(applet_, nullptr);
    size_t mark = journal().size();
    event(EvtAppStart);  // the spine answers true whatever start-up did

    // The Shell_ prefix also covers Shell_SetTimer, so an armed timer would show up as an extra
    // step.
    auto steps = Only(Slice(journal(), mark), {"Shell_", "Display_", "Bitmap_"});
    EXPECT_TRUE(CallsAre(steps, c.acquire));
    EXPECT_EQ(journal().count("glShadeModel", mark), 0u);    // no GL defaults
    EXPECT_EQ(journal().count("eglGetDisplay", mark), 0u);   // no EGL set-up
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 0u);  // no frame
    EXPECT_EQ(platform_.pendingTimers(), 0u);
    EXPECT_EQ(platform_.liveObjects("GLService"), c.glHeldAfterStart ? 1u : 0u);
    // Holds for different reasons: the service was never created in the first two cases, and the
    // teardown gave it back in the other three.
    EXPECT_EQ(platform_.liveObjects("EGLService"), 0u);
    if (c.tornDownAtStart) {
        EXPECT_EQ(platform_.liveObjects("FileMgr"), 0u);
        EXPECT_EQ(platform_.liveObjects("Bitmap"), 0u);
    }
    EXPECT_TRUE(journal().callsWithoutService().empty());

    // Time passes: nothing happens.
    mark = journal().size();
    // Ten intervals, 50 ms: a repeating timer left behind would have fired many times. The mark
    // stays in use for the teardown below, which works because this stretch adds no calls.
    platform_.advance(10 * kSpineInterval);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));

    // The free hook gives back what is left, with no EGL call.
    releaseApplet();
    auto teardown = Slice(journal(), mark);
    // The message is built only when the expectation fails, so indexing [0] does not touch an
    // empty list.
    EXPECT_TRUE(Only(teardown, {"egl", "gl"}).empty()) << Show(Only(teardown, {"egl", "gl"})[0]);
    // Display and shell are released in every case; the GL service makes it three where it is
    // still held. Services already given back during the start must not be released a second time.
    EXPECT_EQ(journal().named("Object_Release", mark).size(), c.glHeldAfterStart ? 3u : 2u);
    if (c.glHeldAfterStart) {
        EXPECT_TRUE(
            CallsAre(Only(teardown, {"Object_Release"}), {{"Object_Release", {}, "GLService"},
                                                          {"Object_Release", {}, "Display"},
                                                          {"Object_Release", {}, "Shell"}}));
    }
}

// Each case extends the call list of the one before by the next service step. The switch comes at
// the third case: from there the EGL service is held, so the teardown runs at once and the GL
// service is no longer held after the start.
INSTANTIATE_TEST_SUITE_P(
    Table, AcquireServicesFails,
    ::testing::Values(AcquireFailure{"gl_service",
                                     [](FakePlatform& p) { p.failCreate(ClsGLService); },
                                     {kCreateGL},
                                     false,
                                     false},
                      AcquireFailure{"egl_service",
                                     [](FakePlatform& p) { p.failCreate(ClsEGLService); },
                                     {kCreateGL, kCreateEGL},
                                     true,
                                     false},
                      AcquireFailure{"file_manager",
                                     [](FakePlatform& p) { p.failCreate(ClsFileMgr); },
                                     {kCreateGL, kCreateEGL, kCreateFiles},
                                     false,
                                     true},
                      AcquireFailure{"device_bitmap",
                                     [](FakePlatform& p) { p.failDeviceBitmap(); },
                                     {kCreateGL, kCreateEGL, kCreateFiles, kGetBitmap},
                                     false,
                                     true},
                      AcquireFailure{"bitmap_info",
                                     [](FakePlatform& p) { p.failBitmapInfo(); },
                                     {kCreateGL, kCreateEGL, kCreateFiles, kGetBitmap, kGetInfo},
                                     false,
                                     true}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(StartUp, FailureAfterTheEGLServiceGivesEverythingBackInTeardownOrder) {
    platform_.failBitmapInfo();
    applet_ = module_->create(kSpineClass);
    ASSERT_NE(applet_, nullptr);
    size_t mark = journal().size();
    event(EvtAppStart);
    size_t info = journal().find("Bitmap_GetInfo", mark);
    ASSERT_NE(info, Journal::npos);
    // Services go back in the reverse of the order they were acquired. InitEGL never ran, so the
    // display, surface and context handles are still 0, yet the EGL calls are made, while the EGL
    // service is still held. The last entry shows that the start handler goes on to its closing
    // log line after the failure.
    EXPECT_TRUE(CallsAre(Slice(journal(), info + 1), {{"Helper_DebugPrint", {}, "spine release"},
                                                      {"Object_Release", {}, "Bitmap"},
                                                      {"Object_Release", {}, "FileMgr"},
                                                      {"eglMakeCurrent", {0, 0, 0, 0}},
                                                      {"eglDestroyContext", {0, 0}},
                                                      {"eglDestroySurface", {0, 0}},
                                                      {"eglTerminate", {0}},
                                                      {"Object_Release", {}, "EGLService"},
                                                      {"Object_Release", {}, "GLService"},
                                                      {"Helper_DebugPrint", {}, "spine started"}}));
}

TEST_F(StartUp, ResumeAfterSuspendRunsTheWholeStartUpAgainWithNewServices) {
    ASSERT_TRUE(startCapturing());
    // Cut at the first log line, "spine start", which leaves out the calls of creation. Log lines
    // are dropped because a resume writes one more, "spine resume".
    auto startCalls =
        Without(Slice(journal(), journal().find("Helper_DebugPrint")), {"Helper_DebugPrint"});
    ASSERT_TRUE(event(EvtAppSuspend));
    EXPECT_EQ(platform_.liveObjects("GLService"), 0u);
    EXPECT_EQ(platform_.liveObjects("EGLService"), 0u);
    EXPECT_EQ(platform_.liveObjects("Bitmap"), 0u);

    size_t mark = journal().size();
    ASSERT_TRUE(event(EvtAppResume));
    auto resume = Slice(journal(), mark);
    EXPECT_EQ(journal().log(mark),
              (std::vector<std::string>{"spine resume", "spine start", "spine started"}));
    // The same calls with the same values as the first start: services created anew, the
    // display initialised again, a new surface and context, the default GL state set again.
    EXPECT_EQ(Names(Without(resume, {"Helper_DebugPrint"})), Names(startCalls));
    std::vector<ExpectedCall> expected;
    // Turns the first start's calls into expectations, with the strings left open. Handles can be
    // compared exactly because the fake EGL gives the same display, surface and context each time,
    // and the timer gets the same applet record.
    for (const auto& c : startCalls) expected.push_back({c.name, c.args, kAnyText});
    // Addresses on the module's stack may differ between the two starts.
    for (auto& e : expected)
        if (e.name == "eglGetConfigs" || e.name == "eglCreateWindowSurface")
            for (size_t i = 1; i < e.args.size(); ++i) e.args[i] = kAny;
    // Argument 0, the display, is still compared for the two relaxed calls. The native window is
    // among the relaxed arguments, as the second start asks for one again and its address may
    // differ.
    EXPECT_TRUE(CallsAre(Without(resume, {"Helper_DebugPrint"}), expected));
    ASSERT_EQ(capturing_.windowAttributes().size(), 2u);
    EXPECT_EQ(capturing_.windowAttributes()[1], std::vector<EGLint>(5, EGL_NONE));
    // Counts of one, not two: the second start replaced what the suspend released, and a single
    // pending timer means the frames do not run at double rate.
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("EGLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("FileMgr"), 1u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

}  // namespace
}  // namespace velkar::test
