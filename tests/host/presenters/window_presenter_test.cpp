// window_presenter_test.cpp - host side tests: the SDL2 window presenter on SDL's offscreen
// video driver (no display needed): what its back buffer shows, its title, its input.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "frame/platform.h"
#include "host/presenters/window/keypad_panel.h"
#include "host/presenters/window/sdl_window.h"

namespace {

using host::InputEvent;
using host::InputKind;
using host::RunPlan;
using host::ScreenView;
using host::SdlWindowPresenter;

class WindowPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        window = SdlWindowPresenter::Create(&error);
        ASSERT_TRUE(window) << error;
    }
    void TearDown() override {
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    RunPlan Config(int w, int h, int depth, int scale, const char* name = "velkar_02") {
        RunPlan c;
        c.device.width = w;
        c.device.height = h;
        c.device.depth = depth;
        c.scale = scale;
        c.app.name = name;
        return c;
    }

    void Open(const RunPlan& c) {
        std::string error;
        ASSERT_TRUE(window->open(c, &error)) << error;
    }

    // Every event the test pushed, taken. A wait that ends at once leaves SDL's queue unread
    // while the drawing thread holds the video lock (the caller's timer comes first), so the
    // call is repeated, up to a few seconds, until the queue is empty (or the window quit,
    // which reads no more).
    std::vector<InputEvent> Input(int timeoutMs = 0) {
        std::vector<InputEvent> events;
        window->waitInput(timeoutMs, events);
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto quit = [&] {
            return std::any_of(events.begin(), events.end(),
                               [](const InputEvent& e) { return e.kind == InputKind::Quit; });
        };
        while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 &&
               !quit() && std::chrono::steady_clock::now() < giveUp)
            window->waitInput(1, events);
        return events;
    }

    static void Push(Uint32 type, SDL_Keycode sym, SDL_Scancode code, Uint16 mod = KMOD_NONE,
                     Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void PushWindowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<SdlWindowPresenter> window;
};

// Four quadrants: red, green, blue, white; at depth 16 (RGB565) or 32 (0x00RRGGBB).
std::vector<uint8_t> Quadrants(int w, int h, int depth) {
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * (depth / 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int q = (y >= h / 2) * 2 + (x >= w / 2);
            uint32_t c32[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
            uint16_t c16[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
            size_t i = static_cast<size_t>(y) * w + x;
            if (depth == 16)
                reinterpret_cast<uint16_t*>(bytes.data())[i] = c16[q];
            else
                reinterpret_cast<uint32_t*>(bytes.data())[i] = c32[q];
        }
    return bytes;
}

bool IsKind(const std::vector<InputEvent>& events, size_t i, InputKind kind, uint16_t key = 0) {
    return i < events.size() && events[i].kind == kind && events[i].key == key;
}

// ---------------------------------------------------------------------------------------------

TEST(FitScale, LargestWholeScaleInNineTenthsOfTheDesktop) {
    struct Case {
        int w, h, uw, uh, want;
    } cases[] = {
        {176, 220, 1920, 1050, 4},  // 945 / 220 = 4
        {176, 220, 1280, 1024, 4}, {176, 220, 3840, 2100, 8},
        {176, 220, 200, 200, 1},  // does not fit at all: still 1
        {176, 220, 0, 0, 1},       {240, 320, 1366, 738, 2},
        {0, 220, 1920, 1080, 1},  // no screen: 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::FitScale(c.w, c.h, c.uw, c.uh), c.want)
            << c.w << "x" << c.h << " on " << c.uw << "x" << c.uh;
}

TEST_F(WindowPresenterTest, ShowsTheScreenScaledByWholePixels) {
    for (int depth : {16, 32}) {
        Open(Config(8, 6, depth, 3));
        std::vector<uint8_t> screen = Quadrants(8, 6, depth);
        window->present(ScreenView{screen.data(), 8, 6, depth}, 1);
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        ASSERT_TRUE(window->readBack(rgb, &w, &h));
        ASSERT_EQ(w, 24);
        ASSERT_EQ(h, 18);
        const uint8_t want[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int q = (y / 3 >= 3) * 2 + (x / 3 >= 4);
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                ASSERT_EQ(p[0], want[q][0]) << "depth " << depth << " at " << x << "," << y;
                ASSERT_EQ(p[1], want[q][1]) << "depth " << depth << " at " << x << "," << y;
                ASSERT_EQ(p[2], want[q][2]) << "depth " << depth << " at " << x << "," << y;
            }
    }
}

TEST_F(WindowPresenterTest, MidColoursOfRgb565ComeOutExpanded) {
    Open(Config(2, 1, 16, 1));
    // (8, 32, 23) of (31, 63, 31): the spine module's clear colour as the handset holds it.
    uint16_t pixels[2] = {static_cast<uint16_t>((8 << 11) | (32 << 5) | 23), 0x0000};
    window->present(ScreenView{pixels, 2, 1, 16}, 1);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(window->readBack(rgb, &w, &h));
    EXPECT_NEAR(rgb[0], 8 * 255 / 31, 2);
    EXPECT_NEAR(rgb[1], 32 * 255 / 63, 2);
    EXPECT_NEAR(rgb[2], 23 * 255 / 31, 2);
    EXPECT_EQ(rgb[3] | rgb[4] | rgb[5], 0);
}

TEST_F(WindowPresenterTest, TheLatestPictureIsShownWhenTheRunEnds) {
    Open(Config(4, 4, 32, 1));
    std::vector<uint32_t> a(16, 0x102030), b(16, 0xA0B0C0);
    // Many pictures in quick succession: drawing is spread out, but finish shows the last.
    for (uint64_t f = 1; f <= 50; ++f) window->present(ScreenView{a.data(), 4, 4, 32}, f);
    window->finish(ScreenView{b.data(), 4, 4, 32}, 51);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(window->readBack(rgb, nullptr, nullptr));
    EXPECT_EQ(rgb[0], 0xA0);
    EXPECT_EQ(rgb[1], 0xB0);
    EXPECT_EQ(rgb[2], 0xC0);
}

TEST_F(WindowPresenterTest, ManyPicturesThenOneDrawShowsTheLast) {
    Open(Config(4, 4, 32, 2));
    // Faster than any display: presenting only copies, so the drawing thread shows some of
    // them; the next draw shows the newest, and every frame is either shown or dropped.
    std::vector<uint32_t> px(16);
    for (uint32_t f = 1; f <= 200; ++f) {
        px.assign(16, 0x010000 * (f % 256) + 0x40);
        window->present(ScreenView{px.data(), 4, 4, 32}, f);
    }
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(window->readBack(rgb, nullptr, nullptr));
    EXPECT_EQ(rgb[0], 200);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 0x40);
    window->finish(ScreenView{px.data(), 4, 4, 32}, 200);
    host::FrameTotals t = window->totals();
    EXPECT_EQ(t.swapped, 200u);
    EXPECT_GE(t.shown, 1u);
    EXPECT_EQ(t.shown + t.dropped, 200u);
}

TEST_F(WindowPresenterTest, APendingPictureIsDrawnWhileWaitingForInput) {
    Open(Config(4, 4, 32, 1));
    std::vector<uint32_t> a(16, 0x112233), b(16, 0x445566);
    window->present(ScreenView{a.data(), 4, 4, 32}, 1);
    window->present(ScreenView{b.data(), 4, 4, 32}, 2);  // within one refresh: held back
    // Waiting long enough for a refresh to pass draws it.
    for (int i = 0; i < 10; ++i) Input(20);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(window->readBack(rgb, nullptr, nullptr));
    EXPECT_EQ(rgb[0], 0x44);
    EXPECT_EQ(rgb[2], 0x66);
}

TEST_F(WindowPresenterTest, ReopeningShowsTheNewScreenInTheSameWindow) {
    Open(Config(10, 10, 16, 2, ""));
    std::vector<uint16_t> home(100, 0xFFFF);
    window->present(ScreenView{home.data(), 10, 10, 16}, 0);
    EXPECT_EQ(window->title(), "velkar");
    uint32_t id = window->windowId();
    ASSERT_NE(id, 0u);

    Open(Config(20, 5, 32, 2, "velkar_03"));
    std::vector<uint32_t> app(100, 0x00FF00);
    window->present(ScreenView{app.data(), 20, 5, 32}, 1);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(window->readBack(rgb, &w, &h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 255);
    EXPECT_EQ(window->title().rfind("velkar - velkar_03", 0), 0u) << window->title();
    // Still the one window SDL made at first, and no other.
    EXPECT_EQ(window->windowId(), id);
    EXPECT_EQ(SDL_GetWindowFromID(id + 1), nullptr);
}

TEST_F(WindowPresenterTest, TheTitleShowsFramesPerSecondOnceFramesArrive) {
    Open(Config(4, 4, 16, 1, "velkar_spine"));
    std::vector<uint16_t> px(16, 0);
    window->present(ScreenView{px.data(), 4, 4, 16}, 0);  // a menu, before any frame
    EXPECT_EQ(window->title(), "velkar - velkar_spine");
    for (uint64_t f = 1; f <= 30; ++f) window->present(ScreenView{px.data(), 4, 4, 16}, f);
    window->finish(ScreenView{px.data(), 4, 4, 16}, 30);
    std::string title = window->title();
    EXPECT_EQ(title.rfind("velkar - velkar_spine - ", 0), 0u) << title;
    // 30 frames swapped just now, faster than any display: the window showed at least the
    // last, and counts the others as dropped (exact counting is FpsMeter's test).
    unsigned fps = 0, shown = 0, dropped = 0;
    int got = std::sscanf(title.c_str(), "velkar - velkar_spine - %u fps, shown %u, dropped %u",
                          &fps, &shown, &dropped);
    ASSERT_TRUE(got == 1 || got == 3) << title;
    if (got == 1) {
        EXPECT_EQ(title.substr(title.size() - 4), " fps") << title;
    }
    EXPECT_GE(fps, 1u);
    EXPECT_LE(fps, 30u);
    if (got == 3) {
        EXPECT_GE(shown, 1u) << title;
        EXPECT_EQ(shown + dropped, fps) << title;
    }
}

TEST_F(WindowPresenterTest, RefusesScreensItCannotShow) {
    std::string error;
    EXPECT_FALSE(window->open(Config(0, 10, 16, 1), &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(window->open(Config(10, 10, 24, 1), &error));
    EXPECT_FALSE(error.empty());
    // A window too large for any display server: refused before SDL or X sees it.
    error.clear();
    EXPECT_FALSE(window->open(Config(4096, 100, 16, 16), &error));
    EXPECT_NE(error.find("--scale"), std::string::npos) << error;
    // And the window still opens for a screen it can show.
    Open(Config(10, 10, 16, 1));
}

TEST_F(WindowPresenterTest, KeysBecomeHandsetKeysOncePerPress) {
    Open(Config(4, 4, 16, 1));
    Push(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    Push(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 1);  // auto-repeat
    Push(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 1);
    Push(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
    Push(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);  // no handset key
    Push(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    Push(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeySelect));
    EXPECT_TRUE(IsKind(events, 1, InputKind::KeyUp, KeySelect));
    EXPECT_TRUE(IsKind(events, 2, InputKind::KeyDown, KeyClr));
}

TEST_F(WindowPresenterTest, AReleaseReportsTheKeyItsPressReported) {
    Open(Config(4, 4, 16, 1));
    // Shift+8 is star; Shift let go before 8: the release is still star, not 8.
    Push(SDL_KEYDOWN, SDLK_8, SDL_SCANCODE_8, KMOD_LSHIFT);
    Push(SDL_KEYUP, SDLK_8, SDL_SCANCODE_8, KMOD_NONE);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeyStar));
    EXPECT_TRUE(IsKind(events, 1, InputKind::KeyUp, KeyStar));
}

TEST_F(WindowPresenterTest, HostKeysAndEscape) {
    Open(Config(4, 4, 16, 1));
    Push(SDL_KEYDOWN, SDLK_F5, SDL_SCANCODE_F5);
    Push(SDL_KEYDOWN, SDLK_F6, SDL_SCANCODE_F6);
    Push(SDL_KEYDOWN, SDLK_F12, SDL_SCANCODE_F12);
    Push(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::Suspend));
    EXPECT_TRUE(IsKind(events, 1, InputKind::Resume));
    EXPECT_TRUE(IsKind(events, 2, InputKind::Screenshot));
    EXPECT_TRUE(IsKind(events, 3, InputKind::Quit));
    // Esc is answered once: the window stays usable (the home screen comes back in it).
    EXPECT_TRUE(Input().empty());
    EXPECT_FALSE(window->closed());
}

TEST_F(WindowPresenterTest, ClosingTheWindowQuitsNowAndLater) {
    Open(Config(4, 4, 16, 1));
    Push(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);  // held when the window closes
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<InputEvent> events = Input();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeyUp));
    EXPECT_TRUE(IsKind(events, events.size() - 1, InputKind::Quit));
    bool released = false;
    for (const InputEvent& e : events)
        released = released || (e.kind == InputKind::KeyUp && e.key == KeyUp);
    EXPECT_TRUE(released) << "a key held at the close is let go";
    EXPECT_TRUE(window->closed());
    // Whoever waits next quits too.
    events = Input(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::Quit));
}

TEST_F(WindowPresenterTest, SdlQuitAlsoCloses) {
    Open(Config(4, 4, 16, 1));
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::Quit));
    EXPECT_TRUE(window->closed());
}

TEST_F(WindowPresenterTest, LosingFocusLetsGoOfHeldKeys) {
    Open(Config(4, 4, 16, 1));
    Push(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
    Push(SDL_KEYDOWN, SDLK_KP_5, SDL_SCANCODE_KP_5);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Push(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);  // arrives later: already let go
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeyLeft));
    EXPECT_TRUE(IsKind(events, 1, InputKind::KeyDown, 0xE026));
    EXPECT_EQ(events[2].kind, InputKind::KeyUp);
    EXPECT_EQ(events[3].kind, InputKind::KeyUp);
    EXPECT_NE(events[2].key, events[3].key);
}

TEST_F(WindowPresenterTest, KeysHeldBeforeAReopenAreNotReleasedAfterIt) {
    Open(Config(4, 4, 16, 1, ""));
    Push(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);  // chooses an app on the home screen
    ASSERT_EQ(Input().size(), 1u);
    Open(Config(4, 4, 16, 1, "velkar_01"));
    Push(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);  // the applet never saw the press
    EXPECT_TRUE(Input().empty());
}

TEST_F(WindowPresenterTest, WaitingWithNothingToReportAnswersNothing) {
    Open(Config(4, 4, 16, 1));
    EXPECT_TRUE(Input(0).empty());
    EXPECT_TRUE(Input(30).empty());
}

TEST(WindowAvailability, NoDisplayMeansNoWindow) {
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    std::string keepDisplay = display ? display : "", keepWayland = wayland ? wayland : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(host::WindowPresenterAvailable());
    // Asked for all the same (--window), it says what to do instead of guessing a driver.
    std::string error;
    EXPECT_EQ(host::CreateWindowPresenter(&error), nullptr);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    // SDL's drivers that show nothing do not count as a display either.
    for (const char* driver : {"offscreen", "dummy"}) {
        setenv("SDL_VIDEODRIVER", driver, 1);
        EXPECT_FALSE(host::WindowPresenterAvailable()) << driver;
    }
    unsetenv("SDL_VIDEODRIVER");
    // A display named that does not exist: SDL's video fails, so no window.
    setenv("DISPLAY", ":987", 1);
    EXPECT_FALSE(host::WindowPresenterAvailable());
    if (display)
        setenv("DISPLAY", keepDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    if (wayland) setenv("WAYLAND_DISPLAY", keepWayland.c_str(), 1);
}

}  // namespace

namespace {

using host::KeypadPanel;

class WindowKeypadTest : public WindowPresenterTest {
  protected:
    // The default handset's keypad beside an 8x6 screen at scale 2.
    RunPlan KeypadConfig() {
        RunPlan c = Config(8, 6, 32, 2);
        c.keypad = true;
        return c;
    }
    static void Click(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The window pixel at the middle of the default keypad's key in column c, row r.
    static int KeyX(int c) {
        return 16 + KeypadPanel::kMargin + c * (KeypadPanel::kKeyWidth + KeypadPanel::kGap) +
               KeypadPanel::kKeyWidth / 2;
    }
    static int KeyY(int r) {
        return KeypadPanel::kMargin + r * (KeypadPanel::kKeyHeight + KeypadPanel::kGap) +
               KeypadPanel::kKeyHeight / 2;
    }
    int ShownWidth() {
        window->present(ScreenView{screen.data(), 8, 6, 32}, 1);
        std::vector<uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(window->readBack(rgb, &w, &h));
        return w;
    }
    std::vector<uint8_t> screen = Quadrants(8, 6, 32);
};

TEST_F(WindowKeypadTest, TheKeypadStandsBesideTheScreenAndKShowsAndHidesIt) {
    Open(KeypadConfig());
    KeypadPanel panel;
    panel.layOut(host::DefaultKeypad(), {});
    window->present(ScreenView{screen.data(), 8, 6, 32}, 1);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(window->readBack(rgb, &w, &h));
    EXPECT_EQ(w, 16 + panel.width());
    EXPECT_EQ(h, panel.height());
    // The screen keeps its place and its scale: its red quadrant at the top left.
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    // The panel's colour in a gap of the keypad.
    const uint8_t* gap = &rgb[(static_cast<size_t>(KeyY(2)) * w + KeyX(0)) * 3];
    EXPECT_EQ(gap[0], KeypadPanel::kPanel.r);
    EXPECT_EQ(gap[2], KeypadPanel::kPanel.b);
    Push(SDL_KEYDOWN, SDLK_k, SDL_SCANCODE_K);
    EXPECT_TRUE(Input().empty()) << "K is the window's, not the handset's";
    EXPECT_FALSE(window->keypadShown());
    EXPECT_EQ(ShownWidth(), 16);
    Push(SDL_KEYDOWN, SDLK_k, SDL_SCANCODE_K);
    Input();
    EXPECT_TRUE(window->keypadShown());
    EXPECT_EQ(ShownWidth(), 16 + panel.width());
}

TEST_F(WindowKeypadTest, AClickPressesAKeyAndTheButtonsReleaseReleasesIt) {
    Open(KeypadConfig());
    Click(SDL_MOUSEBUTTONDOWN, KeyX(1), KeyY(1));   // select
    Click(SDL_MOUSEBUTTONUP, 2, 2);                 // let go over the screen: still released
    Click(SDL_MOUSEBUTTONDOWN, KeyX(0), KeyY(2));   // the gap left of down
    Click(SDL_MOUSEBUTTONUP, KeyX(0), KeyY(2));
    Click(SDL_MOUSEBUTTONDOWN, 3, 3);               // the screen: no key
    Click(SDL_MOUSEBUTTONUP, 3, 3);
    Push(SDL_KEYDOWN, SDLK_5, SDL_SCANCODE_5);      // 5 held from the keyboard...
    Click(SDL_MOUSEBUTTONDOWN, KeyX(1), KeyY(4));   // ...is not pressed again by a click
    Click(SDL_MOUSEBUTTONUP, KeyX(1), KeyY(4));
    Push(SDL_KEYUP, SDLK_5, SDL_SCANCODE_5);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeySelect));
    EXPECT_TRUE(IsKind(events, 1, InputKind::KeyUp, KeySelect));
    EXPECT_TRUE(IsKind(events, 2, InputKind::KeyDown, Key5));
    EXPECT_TRUE(IsKind(events, 3, InputKind::KeyUp, Key5));
    // Hidden, the keypad takes no clicks.
    Push(SDL_KEYDOWN, SDLK_k, SDL_SCANCODE_K);
    Click(SDL_MOUSEBUTTONDOWN, KeyX(1), KeyY(1));
    Click(SDL_MOUSEBUTTONUP, KeyX(1), KeyY(1));
    EXPECT_TRUE(Input().empty());
}

TEST_F(WindowKeypadTest, AKeyTheDeviceLacksIsIgnoredWithANotice) {
    RunPlan c = Config(8, 6, 32, 1);
    c.device.name = "pad";
    c.device.keypad = {{KeyUp, KeySelect}};
    Open(c);
    Push(SDL_KEYDOWN, SDLK_5, SDL_SCANCODE_5);
    Push(SDL_KEYUP, SDLK_5, SDL_SCANCODE_5);
    Push(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeyUp));
    EXPECT_EQ(window->lastNotice(), "no 5 key on pad");
    // The device is named in the title, off the default.
    std::string title = window->title();
    EXPECT_EQ(title.rfind("velkar - velkar_02 on pad", 0), 0u) << title;
}

TEST_F(WindowKeypadTest, AUsersBindingOfKWinsOverTheKeypadsOwnKey) {
    RunPlan c = KeypadConfig();
    c.keyBindings = {{"K", KeySelect, "config.toml line 2: keys.select"}};
    Open(c);
    Push(SDL_KEYDOWN, SDLK_k, SDL_SCANCODE_K);
    Push(SDL_KEYUP, SDLK_k, SDL_SCANCODE_K);
    std::vector<InputEvent> events = Input();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(IsKind(events, 0, InputKind::KeyDown, KeySelect));
    EXPECT_TRUE(window->keypadShown());
}

TEST_F(WindowPresenterTest, TheDevicesRefreshPacesTheWindowAndFpsCapWinsOverIt) {
    Open(Config(8, 6, 32, 1));
    const auto display = window->drawInterval();  // one refresh of the (offscreen) display
    ASSERT_GT(display.count(), 0);
    struct Case {
        int refreshHz, fpsCap;
        std::chrono::microseconds want;
    };
    for (const Case& c : {Case{0, 0, display}, Case{20, 0, std::chrono::microseconds(50000)},
                          Case{20, 10, std::chrono::microseconds(100000)},
                          Case{10, 20, std::chrono::microseconds(50000)},
                          Case{100000 / 1000, 0, std::max(display, std::chrono::microseconds(10000))}}) {
        RunPlan p = Config(8, 6, 32, 1);
        p.device.refreshHz = c.refreshHz;
        p.fpsCap = c.fpsCap;
        Open(p);
        EXPECT_EQ(window->drawInterval(), c.want) << c.refreshHz << " Hz, cap " << c.fpsCap;
    }
}

}  // namespace
