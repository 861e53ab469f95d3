// egl_adapter_test.cpp - test side: the EGL service against Mesa, called as a module calls it.
//
// The handles are the host's own: every unknown, stale or foreign one must get its EGL error
// and never reach Mesa; eglGetError answers EGL_SUCCESS after every successful call; the
// applets' release with no display works; a swap lands the right way up on the screen.
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

using hosttest::Open;
using hosttest::Quiet;
using hosttest::Spine;

// Each test gets its own session and a set of live objects, but no EGL state: SetUp stops short of
// eglGetDisplay, so a test can start from an uninitialised display or call setUpSurface() for a
// complete, current one.
class EglAdapter : public ::testing::Test {
  protected:
    void SetUp() override {
        // plan() is virtual and is called here rather than in a constructor, so a derived
        // fixture's override takes effect.
        s_ = Open(Spine(), Quiet(), plan());
        ASSERT_TRUE(s_);
        // An ASSERT that fails inside the lambda leaves the lambda, not SetUp; the members not yet
        // filled then stay null. The order matters too: the bitmap comes from the display, and the
        // window from the bitmap.
        call([&] {
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s_).shell(), ClsDisplay, &display_), StatusSuccess);
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s_).shell(), ClsEGLService, &service_), StatusSuccess);
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s_).shell(), ClsGLService, &gl_), StatusSuccess);
            ASSERT_EQ(Display_GetDeviceBitmap(static_cast<Display*>(display_), &bitmap_),
                      StatusSuccess);
            ASSERT_EQ(Bitmap_QueryInterface(bitmap_, IidNativeWindow, &window_), StatusSuccess);
        });
    }
    void TearDown() override {
        call([&] {
            // Reverse order of creation, so the window and bitmap go before the display they came
            // from. The null check covers a set-up that stopped half way.
            for (void* o : {window_, static_cast<void*>(bitmap_), gl_, service_, display_})
                if (o) Object_Release(o);
        });
    }
    // Override to run the same fixture on a different device; the default plan gives the 176x220
    // RGB565 screen that the tests below expect.
    virtual host::RunPlan plan() { return host::RunPlan(); }

    // EGL and GL calls go through here because the service needs a running session to answer;
    // EglAdapterOutsideModule shows what happens without one.
    void call(const std::function<void()>& f) { host::SessionTesting(*s_).callAsModule(f); }
    const EGLServiceOps& egl() { return *static_cast<EGLService*>(service_)->ops; }
    const GLServiceOps& gl() { return *static_cast<GLService*>(gl_)->ops; }
    // Reading the error also resets it to EGL_SUCCESS, so read it once, straight after the call
    // under test.
    EGLint error() { return egl().eglGetError(); }

    // The applets' set-up, step by step, each step checked.
    void setUpSurface() {
        dpy_ = egl().eglGetDisplay(display_);
        ASSERT_NE(dpy_, EGL_NO_DISPLAY);
        ASSERT_TRUE(egl().eglInitialize(dpy_, nullptr, nullptr));
        // With room for one config the count comes back as 1, although the display has more; this
        // is the first config, the one whose properties are checked further down.
        EGLint count = 0;
        ASSERT_TRUE(egl().eglGetConfigs(dpy_, &config_, 1, &count));
        ASSERT_EQ(count, 1);
        // An attribute list ends at its first EGL_NONE, so this is an empty list, equal in meaning
        // to the nullptr other tests pass.
        const EGLint none[5] = {EGL_NONE, EGL_NONE, EGL_NONE, EGL_NONE, EGL_NONE};
        surface_ = egl().eglCreateWindowSurface(dpy_, config_, window_, none);
        // The streamed error() is evaluated when the assertion fails and not otherwise, so a
        // passing step does not use up the error.
        ASSERT_NE(surface_, EGL_NO_SURFACE) << std::hex << error();
        context_ = egl().eglCreateContext(dpy_, config_, EGL_NO_CONTEXT, nullptr);
        ASSERT_NE(context_, EGL_NO_CONTEXT) << std::hex << error();
        ASSERT_TRUE(egl().eglMakeCurrent(dpy_, surface_, surface_, context_))
            << std::hex << error();
        ASSERT_EQ(error(), EGL_SUCCESS);
    }

    // Lives until the fixture is destroyed, which is after TearDown, where the objects are still
    // released through it.
    std::unique_ptr<host::Session> s_;
    void* display_ = nullptr;
    void* service_ = nullptr;
    void* gl_ = nullptr;
    Bitmap* bitmap_ = nullptr;
    void* window_ = nullptr;
    EGLDisplay dpy_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

// A non-null value that the host never handed out. It is passed as a display, config, surface,
// context, window and pixmap, so the host has to look handles up by value and not follow them.
const auto kBogus = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5EED1234));

TEST_F(EglAdapter, DisplayObjectAndDefaultDisplayNameTheSameDisplayOthersNone) {
    call([&] {
        EGLDisplay d = egl().eglGetDisplay(display_);
        EXPECT_NE(d, EGL_NO_DISPLAY);
        EXPECT_EQ(error(), EGL_SUCCESS);
        EXPECT_EQ(egl().eglGetDisplay(EGL_DEFAULT_DISPLAY), d);
        EXPECT_EQ(egl().eglGetDisplay(kBogus), EGL_NO_DISPLAY);
        EXPECT_EQ(egl().eglGetDisplay(bitmap_), EGL_NO_DISPLAY);  // a live object, not a display
    });
}

TEST_F(EglAdapter, UnknownDisplayHandleIsBadDisplayForEveryCall) {
    // The null handle is tried as well as the made-up one, since both must end in the same error.
    for (EGLDisplay bad : {static_cast<EGLDisplay>(kBogus), EGL_NO_DISPLAY})
        call([&] {
            EGLint count = 0;
            EGLConfig c = nullptr;
            struct Step {
                const char* what;
                std::function<bool()> call;
            };
            // The other arguments are bad too: c stays null and the surfaces and contexts are made
            // up. EGL_BAD_DISPLAY therefore also proves that the display is checked first.
            // eglMakeCurrent with EGL_NO_DISPLAY is no release here, because it names surfaces and
            // a context.
            const Step steps[] = {
                {"eglInitialize", [&] { return egl().eglInitialize(bad, nullptr, nullptr) != 0; }},
                {"eglGetConfigs", [&] { return egl().eglGetConfigs(bad, &c, 1, &count) != 0; }},
                {"eglCreateContext",
                 [&] {
                     return egl().eglCreateContext(bad, c, EGL_NO_CONTEXT, nullptr) != nullptr;
                 }},
                {"eglMakeCurrent",
                 [&] { return egl().eglMakeCurrent(bad, kBogus, kBogus, kBogus) != 0; }},
                {"eglSwapBuffers", [&] { return egl().eglSwapBuffers(bad, kBogus) != 0; }},
                {"eglDestroySurface", [&] { return egl().eglDestroySurface(bad, kBogus) != 0; }},
                {"eglTerminate", [&] { return egl().eglTerminate(bad) != 0; }},
                {"eglQueryString",
                 [&] { return egl().eglQueryString(bad, EGL_VENDOR) != nullptr; }},
            };
            for (const Step& step : steps) {
                EXPECT_FALSE(step.call()) << step.what << " " << bad;
                // This read also clears the error, so a step that set none could not pass on the
                // one before it.
                EXPECT_EQ(error(), EGL_BAD_DISPLAY) << step.what << " " << bad;
            }
        });
}

TEST_F(EglAdapter, DisplayNotYetInitialisedAnswersNotInitialized) {
    call([&] {
        // A known display that nobody has initialised: the handle is good, so the error must
        // differ from EGL_BAD_DISPLAY.
        EGLDisplay d = egl().eglGetDisplay(display_);
        EGLConfig c = nullptr;
        EGLint count = 0;
        EXPECT_FALSE(egl().eglGetConfigs(d, &c, 1, &count));
        EXPECT_EQ(error(), EGL_NOT_INITIALIZED);
        // c is still null because the call above failed; the missing initialisation has to be
        // reported ahead of the bad config.
        EXPECT_EQ(egl().eglCreateWindowSurface(d, c, window_, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_NOT_INITIALIZED);
        EXPECT_FALSE(egl().eglSwapBuffers(d, kBogus));
        EXPECT_EQ(error(), EGL_NOT_INITIALIZED);
        EXPECT_TRUE(egl().eglTerminate(d));  // terminating an idle display is fine
        EXPECT_EQ(error(), EGL_SUCCESS);
    });
}

TEST_F(EglAdapter, FirstConfigRendersGlEs1WithADepthBufferInTheScreensFormat) {
    call([&] {
        EGLDisplay d = egl().eglGetDisplay(display_);
        EGLint major = 0, minor = 0;
        ASSERT_TRUE(egl().eglInitialize(d, &major, &minor));
        EXPECT_EQ(major, 1);
        EGLint total = 0;
        // A null array asks for the total alone and fills nothing in.
        ASSERT_TRUE(egl().eglGetConfigs(d, nullptr, 0, &total));
        EXPECT_GT(total, 1);
        EGLConfig first = nullptr;
        EGLint count = 0;
        ASSERT_TRUE(egl().eglGetConfigs(d, &first, 1, &count));
        EXPECT_EQ(error(), EGL_SUCCESS);
        auto attrib = [&](EGLint a) {
            // Starts at -1 so that a query that writes nothing cannot pass for a depth or channel
            // size.
            EGLint v = -1;
            EXPECT_TRUE(egl().eglGetConfigAttrib(d, first, a, &v));
            return v;
        };
        EXPECT_GT(attrib(EGL_DEPTH_SIZE), 0);
        // Renderable and surface types are bit masks, so test the bit and not equality.
        EXPECT_TRUE(attrib(EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES_BIT);
        EXPECT_TRUE(attrib(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT);
        EXPECT_EQ(attrib(EGL_RED_SIZE), 5);
        EXPECT_EQ(attrib(EGL_GREEN_SIZE), 6);
        EXPECT_EQ(attrib(EGL_BLUE_SIZE), 5);
        // The array is valid here; the null count pointer alone makes the call fail.
        EXPECT_FALSE(egl().eglGetConfigs(d, &first, 1, nullptr));
        EXPECT_EQ(error(), EGL_BAD_PARAMETER);
        EGLint v = 0;
        EXPECT_FALSE(egl().eglGetConfigAttrib(d, kBogus, EGL_DEPTH_SIZE, &v));
        EXPECT_EQ(error(), EGL_BAD_CONFIG);

        // Attribute and value pairs closed by EGL_NONE; the depth of 16 is a minimum, not an exact
        // match.
        const EGLint window[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_DEPTH_SIZE, 16, EGL_NONE};
        EGLConfig chosen[4] = {};
        ASSERT_TRUE(egl().eglChooseConfig(d, window, chosen, 4, &count));
        EXPECT_GT(count, 0);
        EXPECT_NE(chosen[0], nullptr);
        const EGLint pixmap[] = {EGL_SURFACE_TYPE, EGL_PIXMAP_BIT, EGL_NONE};
        // Finding no match is still a successful call: it returns true and the count is what says
        // so.
        ASSERT_TRUE(egl().eglChooseConfig(d, pixmap, chosen, 4, &count));
        EXPECT_EQ(count, 0);  // no pixmaps on the handset
    });
}

class EglAdapter32 : public EglAdapter {
    host::RunPlan plan() override {
        host::RunPlan p;
        // Only the depth differs from the default plan, so a change in the channel sizes comes
        // from the depth.
        p.device.depth = 32;
        return p;
    }
};

TEST_F(EglAdapter32, FirstConfigAtDepth32HasEightBitChannels) {
    call([&] {
        setUpSurface();
        EGLint r = 0, g = 0, b = 0;
        egl().eglGetConfigAttrib(dpy_, config_, EGL_RED_SIZE, &r);
        egl().eglGetConfigAttrib(dpy_, config_, EGL_GREEN_SIZE, &g);
        egl().eglGetConfigAttrib(dpy_, config_, EGL_BLUE_SIZE, &b);
        EXPECT_EQ(r, 8);
        EXPECT_EQ(g, 8);
        EXPECT_EQ(b, 8);
        // Release first, so that nothing is current any more when the display is terminated.
        egl().eglMakeCurrent(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        egl().eglTerminate(dpy_);
    });
}

TEST_F(EglAdapter, BadConfigWindowAndAttributesAreRefused) {
    call([&] {
        setUpSurface();
        // From here each call is wrong in one chosen argument, while the display is valid and
        // initialised. The window already has a surface, so this also shows the config being
        // checked before the window's being in use.
        EXPECT_EQ(egl().eglCreateWindowSurface(dpy_, kBogus, window_, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_BAD_CONFIG);
        EXPECT_EQ(egl().eglCreateWindowSurface(dpy_, config_, kBogus, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_BAD_NATIVE_WINDOW);
        // One window surface per window at a time.
        EXPECT_EQ(egl().eglCreateWindowSurface(dpy_, config_, window_, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_BAD_ALLOC);
        // EGL_WIDTH is a real EGL attribute but not one for window surfaces. The error is
        // EGL_BAD_ATTRIBUTE and not the EGL_BAD_ALLOC of the call above, so the list is checked
        // before the busy window.
        const EGLint weird[] = {EGL_WIDTH, 5, EGL_NONE};
        EXPECT_EQ(egl().eglCreateWindowSurface(dpy_, config_, window_, weird), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_BAD_ATTRIBUTE);
        // The value is a legal client version, so the refusal is a mismatch with the config and
        // not a bad attribute.
        const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        EXPECT_EQ(egl().eglCreateContext(dpy_, config_, EGL_NO_CONTEXT, es2), EGL_NO_CONTEXT);
        EXPECT_EQ(error(), EGL_BAD_MATCH);
        // The third argument is the context to share with; a made-up one is refused, where
        // EGL_NO_CONTEXT means no sharing.
        EXPECT_EQ(egl().eglCreateContext(dpy_, config_, kBogus, nullptr), EGL_NO_CONTEXT);
        EXPECT_EQ(error(), EGL_BAD_CONTEXT);
        EXPECT_EQ(egl().eglCreatePixmapSurface(dpy_, config_, kBogus, nullptr), EGL_NO_SURFACE);
        EXPECT_EQ(error(), EGL_BAD_NATIVE_PIXMAP);
        EXPECT_FALSE(egl().eglCopyBuffers(dpy_, surface_, kBogus));
        EXPECT_EQ(error(), EGL_BAD_NATIVE_PIXMAP);
        // EGL_NO_DISPLAY passes as a release when the surfaces and context are none as well; with
        // real handles it is a bad display.
        EXPECT_FALSE(egl().eglMakeCurrent(EGL_NO_DISPLAY, surface_, surface_, context_));
        EXPECT_EQ(error(), EGL_BAD_DISPLAY);
        EXPECT_FALSE(egl().eglMakeCurrent(dpy_, kBogus, kBogus, context_));
        EXPECT_EQ(error(), EGL_BAD_SURFACE);
        // The failures changed nothing: the set-up still works.
        EXPECT_EQ(egl().eglGetCurrentContext(), context_);
        // The swap needs the surface to be still current, so it would fail if a refused
        // eglMakeCurrent had let go of it.
        EXPECT_TRUE(egl().eglSwapBuffers(dpy_, surface_));
        EXPECT_EQ(error(), EGL_SUCCESS);
    });
}

TEST_F(EglAdapter, ErrorIsReadOnceThenSuccess) {
    call([&] {
        EXPECT_EQ(egl().eglGetDisplay(display_) != EGL_NO_DISPLAY, true);
        // The failing call comes after a good one, so the error read next can come from this call
        // alone.
        egl().eglInitialize(kBogus, nullptr, nullptr);
        EXPECT_EQ(error(), EGL_BAD_DISPLAY);
        EXPECT_EQ(error(), EGL_SUCCESS);
    });
}

TEST_F(EglAdapter, TeardownAsTheAppletsDoItAndStaleHandlesAfterwards) {
    call([&] {
        // The order is release, context, surface, terminate, with each handle tried again once it
        // is gone. The EGL service itself is still held at the closing check, as TearDown releases
        // it later, which is why that one name is let through.
        setUpSurface();
        EXPECT_EQ(egl().eglGetCurrentSurface(EGL_DRAW), surface_);
        EXPECT_EQ(egl().eglGetCurrentDisplay(), dpy_);
        // Mesa refuses this form; the adapter takes it as a release.
        EXPECT_TRUE(
            egl().eglMakeCurrent(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
        EXPECT_EQ(error(), EGL_SUCCESS);
        EXPECT_EQ(egl().eglGetCurrentContext(), EGL_NO_CONTEXT);
        EXPECT_EQ(egl().eglGetCurrentDisplay(), EGL_NO_DISPLAY);
        // The surface still exists, so this failure comes from its not being current, unlike the
        // stale handle further down.
        EXPECT_FALSE(egl().eglSwapBuffers(dpy_, surface_));  // no longer current
        EXPECT_EQ(error(), EGL_BAD_SURFACE);
        EXPECT_TRUE(egl().eglDestroyContext(dpy_, context_));
        // Nothing was current at the first destroy, so the handle went at once and the second call
        // finds it unknown.
        EXPECT_FALSE(egl().eglDestroyContext(dpy_, context_));
        EXPECT_EQ(error(), EGL_BAD_CONTEXT);
        EXPECT_TRUE(egl().eglDestroySurface(dpy_, surface_));
        EXPECT_FALSE(egl().eglDestroySurface(dpy_, surface_));
        EXPECT_EQ(error(), EGL_BAD_SURFACE);
        EXPECT_FALSE(egl().eglMakeCurrent(dpy_, surface_, surface_, context_));
        // Surface and context are both stale; the test does not fix which of them is reported.
        EXPECT_NE(error(), EGL_SUCCESS);
        EXPECT_TRUE(egl().eglTerminate(dpy_));
        EGLint count = 0;
        EXPECT_FALSE(egl().eglGetConfigs(dpy_, &config_, 1, &count));
        // The display handle outlives eglTerminate: it goes back to uninitialised instead of
        // becoming a bad display.
        EXPECT_EQ(error(), EGL_NOT_INITIALIZED);
    });
    // The module made and gave back the same: no EGL object is left over.
    for (const auto& item : s_->held())
        EXPECT_TRUE(item.what.find("EGL ") == std::string::npos || item.what == "EGL service")
            << host::Describe(item);
}

TEST_F(EglAdapter, TerminateWhileCurrentDropsTheHandlesAndReleaseStillWorks) {
    call([&] {
        setUpSurface();
        EXPECT_TRUE(egl().eglTerminate(dpy_));
        EGLint v = 0;
        EXPECT_FALSE(egl().eglQuerySurface(dpy_, surface_, EGL_WIDTH, &v));
        EXPECT_EQ(error(), EGL_NOT_INITIALIZED);
        // Initialising again gets past EGL_NOT_INITIALIZED, so the next query shows that the old
        // surface handle did not come back to life with the display.
        ASSERT_TRUE(egl().eglInitialize(dpy_, nullptr, nullptr));
        EXPECT_FALSE(egl().eglQuerySurface(dpy_, surface_, EGL_WIDTH, &v));
        EXPECT_EQ(error(), EGL_BAD_SURFACE);
        // The release names the display this time and must succeed although the surface and
        // context it lets go of were dropped by the terminate.
        EXPECT_TRUE(egl().eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
        EXPECT_EQ(egl().eglGetCurrentContext(), EGL_NO_CONTEXT);
        egl().eglTerminate(dpy_);
    });
}

TEST_F(EglAdapter, LeftoverSurfaceAndContextAreReportedAsHeld) {
    // Deliberately ends with no release or terminate, so that all three EGL items are left over.
    call([&] { setUpSurface(); });
    // Taken before TearDown gives the service and display objects back. The names are compared
    // whole, so changing the host's wording breaks this test.
    auto held = s_->held();
    auto has = [&](const std::string& what) {
        for (const auto& item : held)
            if (item.what == what) return true;
        return false;
    };
    EXPECT_TRUE(has("EGL window surface"));
    EXPECT_TRUE(has("EGL context"));
    EXPECT_TRUE(has("EGL display (initialised)"));
}

TEST_F(EglAdapter, SwapLandsOnTheScreenTheRightWayUp) {
    call([&] {
        setUpSurface();
        EGLint w = 0, h = 0;
        ASSERT_TRUE(egl().eglQuerySurface(dpy_, surface_, EGL_WIDTH, &w));
        ASSERT_TRUE(egl().eglQuerySurface(dpy_, surface_, EGL_HEIGHT, &h));
        EXPECT_EQ(w, 176);
        EXPECT_EQ(h, 220);
        // Black, then the upper half red (GL counts rows from the bottom).
        gl().glClearColorx(0, 0, 0, 0x10000);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        gl().glEnable(GL_SCISSOR_TEST);
        // With h = 220 the box starts at row 110 and is 110 rows high, which is the upper half in
        // GL's bottom-up rows. Writing h - h / 2 keeps the top row covered for an odd height.
        gl().glScissor(0, h / 2, w, h - h / 2);
        // Colours are 16.16 fixed point, so 0x10000 is 1.0, full red.
        gl().glClearColorx(0x10000, 0, 0, 0x10000);
        gl().glClear(GL_COLOR_BUFFER_BIT);
        gl().glDisable(GL_SCISSOR_TEST);
        ASSERT_TRUE(egl().eglSwapBuffers(dpy_, surface_));
    });
    EXPECT_EQ(s_->framesSwapped(), 1u);
    // Three bytes a pixel, top row first. The bottom-left pixel is row 219, column 0: pixel 219 *
    // 176 = 38544, byte 115632.
    auto rgb = s_->screenRGB888();
    EXPECT_EQ(rgb[0], 0xFF);  // top-left red
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[(219 * 176) * 3], 0);  // bottom-left black
    // The same two pixels in the screen's own format, 16 bits each at the default depth, so the
    // index is not multiplied by 3. Full red is 31 in the top five bits: 31 << 11 = 0xF800.
    const auto* raw = static_cast<const uint16_t*>(s_->screen().pixels);
    EXPECT_EQ(raw[0], 0xF800);  // RGB565 red
    EXPECT_EQ(raw[219 * 176], 0x0000);
    call([&] {
        egl().eglMakeCurrent(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        egl().eglTerminate(dpy_);
    });
}

TEST(EglAdapterSessions, HandlesOfAnotherSessionAreRefused) {
    auto a = Open(Spine());
    auto b = Open(Spine());
    ASSERT_TRUE(a && b);
    EGLDisplay aDisplay = EGL_NO_DISPLAY;
    EGLConfig aConfig = nullptr;
    void *aService = nullptr, *aDisplayObject = nullptr;
    // Session a stays open and its display initialised while b runs, so the handles b is given are
    // live ones that belong elsewhere, not stale ones.
    host::SessionTesting(*a).callAsModule([&] {
        Shell_CreateInstance(host::SessionTesting(*a).shell(), ClsDisplay, &aDisplayObject);
        Shell_CreateInstance(host::SessionTesting(*a).shell(), ClsEGLService, &aService);
        const EGLServiceOps& e = *static_cast<EGLService*>(aService)->ops;
        aDisplay = e.eglGetDisplay(aDisplayObject);
        e.eglInitialize(aDisplay, nullptr, nullptr);
        EGLint n = 0;
        e.eglGetConfigs(aDisplay, &aConfig, 1, &n);
    });
    host::SessionTesting(*b).callAsModule([&] {
        void *display = nullptr, *service = nullptr;
        Shell_CreateInstance(host::SessionTesting(*b).shell(), ClsDisplay, &display);
        Shell_CreateInstance(host::SessionTesting(*b).shell(), ClsEGLService, &service);
        const EGLServiceOps& e = *static_cast<EGLService*>(service)->ops;
        EXPECT_EQ(e.eglGetDisplay(aDisplayObject), EGL_NO_DISPLAY);
        EXPECT_FALSE(e.eglInitialize(aDisplay, nullptr, nullptr));
        EXPECT_EQ(e.eglGetError(), EGL_BAD_DISPLAY);
        EGLDisplay mine = e.eglGetDisplay(display);
        // b needs an initialised display of its own; otherwise the next call would fail on the
        // display and never get as far as a's config.
        ASSERT_TRUE(e.eglInitialize(mine, nullptr, nullptr));
        EGLint v = 0;
        EXPECT_FALSE(e.eglGetConfigAttrib(mine, aConfig, EGL_DEPTH_SIZE, &v));
        EXPECT_EQ(e.eglGetError(), EGL_BAD_CONFIG);
        e.eglTerminate(mine);
        Object_Release(service);
        Object_Release(display);
    });
    // a's objects go back inside a's own session, which also shows its display handle was left
    // alone by b.
    host::SessionTesting(*a).callAsModule([&] {
        static_cast<EGLService*>(aService)->ops->eglTerminate(aDisplay);
        Object_Release(aService);
        Object_Release(aDisplayObject);
    });
}

TEST(EglAdapterOutsideModule, CallsWithNoSessionAnswerFailureWithoutCrashing) {
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    void* service = nullptr;
    // The service is made and released inside the session; the calls in between are made outside
    // it, through the same function table.
    host::SessionTesting(*s).callAsModule([&] { Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsEGLService, &service); });
    ASSERT_TRUE(service);
    const EGLServiceOps& e = *static_cast<EGLService*>(service)->ops;
    EXPECT_EQ(e.eglGetDisplay(EGL_DEFAULT_DISPLAY), EGL_NO_DISPLAY);
    EXPECT_FALSE(e.eglInitialize(kBogus, nullptr, nullptr));
    // Which error comes back with no session is left open; it just must not claim success.
    EXPECT_NE(e.eglGetError(), EGL_SUCCESS);
    host::SessionTesting(*s).callAsModule([&] { Object_Release(service); });
}

}  // namespace
