// window_home_test.cpp - host side tests: the home screen's list, its picture and its loop.
//
// The loop runs against a scripted presenter: each waitInput call hands over the next batch of
// input, and every picture presented is kept for the checks.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <tuple>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/presenters/window/home_screen.h"
#include "host/platform/screen.h"
#include "host/platform/screen_text.h"

namespace {

using host::HomeEntry;
using host::HomeFonts;
using host::HomeList;
using host::InputEvent;
using host::InputKind;
using host::Presenter;
using host::RunPlan;
using host::ScreenView;

HomeEntry App(const std::string& name, const std::string& title) { return HomeEntry{name, title}; }

std::vector<HomeEntry> Apps(int n) {
    std::vector<HomeEntry> apps;
    for (int i = 0; i < n; ++i)
        apps.push_back(App("app_" + std::to_string(i), "App " + std::to_string(i)));
    return apps;
}

// An RGB888 picture of a screen drawn by DrawHomeScreen.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    bool near(int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance = 8) const {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
               std::abs(p[2] - b) <= tolerance;
    }
    // Pixels in the rectangle darker than mid grey (text on the light list).
    int dark(const host::CanvasRect& r) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (at(x, y)[0] + at(x, y)[1] + at(x, y)[2] < 3 * 0x70) ++n;
        return n;
    }
    // Pixels in the rectangle that are nearly white (text on the selection).
    int white(const host::CanvasRect& r) const {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (at(x, y)[0] > 0xF0 && at(x, y)[1] > 0xF0 && at(x, y)[2] > 0xF0) ++n;
        return n;
    }
};

Picture Draw(HomeList& list, const HomeFonts& fonts, int width = 176, int height = 220,
             int depth = 32) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * (depth / 8), 0xAB);
    host::ScreenView screen{pixels.data(), width, height, depth};
    host::DrawHomeScreen(screen, list, fonts);
    Picture p;
    p.width = width;
    p.height = height;
    p.rgb = host::ToRGB888(ScreenView{pixels.data(), width, height, depth});
    return p;
}

class HomeScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        auto opened = HomeFonts::Open(&error);
        ASSERT_TRUE(opened) << error;
        fonts = std::move(*opened);
    }
    HomeFonts fonts;
};

// ---------------------------------------------------------------------------------------------

TEST(HomeList, CursorStopsAtBothEnds) {
    HomeList list(Apps(3));
    list.move(-1);
    EXPECT_EQ(list.selected(), 0u);
    list.move(1);
    list.move(1);
    list.move(1);
    EXPECT_EQ(list.selected(), 2u);
    list.move(-100);
    EXPECT_EQ(list.selected(), 0u);
    list.move(100);
    EXPECT_EQ(list.selected(), 2u);
}

TEST(HomeList, EmptyListHasNoCursorToMove) {
    HomeList list({});
    list.move(1);
    list.move(-1);
    list.scrollTo(4);
    EXPECT_EQ(list.selected(), 0u);
    EXPECT_EQ(list.top(), 0u);
}

TEST(HomeList, ScrollsSoTheCursorShows) {
    HomeList list(Apps(10));
    list.scrollTo(4);
    EXPECT_EQ(list.top(), 0u);
    list.move(5);  // row 5: the first shown becomes row 2
    list.scrollTo(4);
    EXPECT_EQ(list.top(), 2u);
    list.move(100);
    list.scrollTo(4);
    EXPECT_EQ(list.top(), 6u);  // the last four rows
    list.move(-4);              // row 5: still shown, no scrolling
    list.scrollTo(4);
    EXPECT_EQ(list.top(), 5u);
    list.move(-5);
    list.scrollTo(4);
    EXPECT_EQ(list.top(), 0u);
}

TEST(HomeList, MovingClearsTheNote) {
    HomeList list(Apps(2));
    list.setNote("app_0 ended with status 1");
    EXPECT_FALSE(list.note().empty());
    list.move(1);
    EXPECT_TRUE(list.note().empty());
}

// ---------------------------------------------------------------------------------------------

TEST_F(HomeScreenTest, ShowsTheRowsOfTheListOnAScreen) {
    ASSERT_GE(host::HomeRowsShown(fonts, 220), 3u) << "a handset screen shows several rows";
    EXPECT_EQ(host::HomeRowsShown(fonts, 10), 0u);
}

TEST_F(HomeScreenTest, TheChosenRowIsHighlightedAndEveryRowHasText) {
    for (int depth : {16, 32}) {
        HomeList list(
            {App("velkar_01", "Triangle"), App("velkar_02", "Cube"), App("velkar_03", "Skybox")});
        list.move(1);
        Picture p = Draw(list, fonts, 176, 220, depth);
        for (size_t i = 0; i < 3; ++i) {
            host::CanvasRect r = host::HomeRowRect(fonts, 176, i);
            // The row's left edge (left of any text): the selection colour or the background.
            const uint8_t* edge = p.at(1, r.y + r.height / 2);
            if (i == 1) {
                EXPECT_GT(edge[2], 0xB0) << "depth " << depth << ": the chosen row is blue";
                EXPECT_LT(edge[0], 0x60) << "depth " << depth;
                EXPECT_GT(p.white(r), 40) << "depth " << depth << ": white text on the selection";
            } else {
                EXPECT_TRUE(p.near(1, r.y + r.height / 2, 0xF4, 0xF6, 0xFA))
                    << "depth " << depth << " row " << i;
                EXPECT_GT(p.dark(r), 40) << "depth " << depth << ": dark text in row " << i;
            }
        }
        // The title bar at the top, the hint line at the bottom.
        EXPECT_LT(p.at(88, 2)[0], 0x40);
        EXPECT_GT(p.at(88, 2)[2], 0x60);
        EXPECT_TRUE(p.near(1, 218, 0xE4, 0xE8, 0xEF)) << "depth " << depth;
    }
}

TEST_F(HomeScreenTest, TitleAndNameOfEachAppAreWritten) {
    // Same list drawn twice, differing only in one app's name: only that row changes, and
    // only in its lower (name) half.
    HomeList a({App("velkar_01", "Triangle"), App("velkar_02", "Cube")});
    HomeList b({App("velkar_01", "Triangle"), App("velkar_0X", "Cube")});
    Picture pa = Draw(a, fonts), pb = Draw(b, fonts);
    host::CanvasRect row0 = host::HomeRowRect(fonts, 176, 0),
                     row1 = host::HomeRowRect(fonts, 176, 1);
    int changedRow0 = 0, changedTop1 = 0, changedBottom1 = 0;
    int split = row1.y + 3 + fonts.title->lineHeight();
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 176; ++x) {
            if (std::memcmp(pa.at(x, y), pb.at(x, y), 3) == 0) continue;
            if (row0.contains(x, y))
                ++changedRow0;
            else if (row1.contains(x, y))
                (y < split ? changedTop1 : changedBottom1)++;
        }
    EXPECT_EQ(changedRow0, 0);
    EXPECT_EQ(changedTop1, 0);
    EXPECT_GT(changedBottom1, 5);
}

TEST_F(HomeScreenTest, ALongTitleIsCutToTheScreen) {
    HomeList list({App("x", std::string(200, 'W'))});
    list.move(1);  // nothing to move to: the one row stays chosen
    Picture p = Draw(list, fonts);
    host::CanvasRect r = host::HomeRowRect(fonts, 176, 0);
    // The text keeps a margin on the right: the last columns are pure selection colour.
    EXPECT_EQ(p.white(host::CanvasRect{176 - 4, r.y, 4, r.height}), 0);
    EXPECT_GT(p.white(host::CanvasRect{0, r.y, 100, r.height}), 100);
}

TEST_F(HomeScreenTest, ManyAppsScrollWithTheCursor) {
    HomeList list(Apps(30));
    size_t rows = host::HomeRowsShown(fonts, 220);
    Picture first = Draw(list, fonts);
    list.move(29);
    Picture last = Draw(list, fonts);
    EXPECT_EQ(list.top(), 30 - rows);
    // The chosen row is then the last row shown.
    host::CanvasRect r = host::HomeRowRect(fonts, 176, rows - 1);
    EXPECT_GT(last.at(1, r.y + r.height / 2)[2], 0xB0);
    // A scroll thumb on the right edge: at the top of the track first, at its bottom at last.
    host::CanvasRect top = host::HomeRowRect(fonts, 176, 0);
    auto thumbAt = [&](const Picture& p, int y) { return p.near(176 - 3, y, 0x9A, 0xA6, 0xB8, 4); };
    EXPECT_TRUE(thumbAt(first, top.y + 1));
    EXPECT_FALSE(thumbAt(last, top.y + 1));
    EXPECT_TRUE(thumbAt(last, r.y + r.height - 2));
}

TEST_F(HomeScreenTest, AnEmptyListSaysSo) {
    HomeList empty({});
    Picture p = Draw(empty, fonts);
    host::CanvasRect below{0, host::HomeRowRect(fonts, 176, 0).y, 176, 60};
    EXPECT_GT(p.dark(below), 60);
    // No selection anywhere.
    for (int y = 0; y < 220; y += 2)
        EXPECT_FALSE(p.near(1, y, 0x4A, 0x8A, 0xE0, 20) && y > 30) << y;
}

TEST_F(HomeScreenTest, TinyScreensAreDrawnWithoutWritingOutside) {
    // Drawing is clipped to the screen: a guard band after the pixels stays untouched.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{40, 30}, std::pair{500, 40}}) {
        std::vector<uint16_t> pixels(static_cast<size_t>(w) * h + 64, 0x1234);
        host::ScreenView screen{pixels.data(), w, h, 16};
        HomeList list(Apps(5));
        host::DrawHomeScreen(screen, list, fonts);
        for (size_t i = static_cast<size_t>(w) * h; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], 0x1234) << w << "x" << h;
    }
}

// ---------------------------------------------------------------------------------------------

// A presenter that hands out input batch by batch (Quit once the script is used up).
class ScriptedWindow : public Presenter {
  public:
    std::deque<std::vector<InputEvent>> batches;
    std::vector<RunPlan> opens;
    std::vector<std::vector<uint8_t>> pictures;  // RGB888 of each present
    bool interactiveFlag = true;
    bool failOpen = false;

    bool open(const RunPlan& plan, std::string* error) override {
        opens.push_back(plan);
        if (failOpen && error) *error = "velkar: no window";
        return !failOpen;
    }
    void present(const ScreenView& screen, uint64_t frame) override {
        EXPECT_EQ(frame, 0u) << "the home screen is not a frame of an applet";
        pictures.push_back(host::ToRGB888(screen));
    }
    bool interactive() const override { return interactiveFlag; }
    void waitInput(int, std::vector<InputEvent>& events) override {
        ++waits;
        if (batches.empty()) {
            events.push_back(InputEvent{InputKind::Quit, 0});
            return;
        }
        for (const InputEvent& e : batches.front()) events.push_back(e);
        batches.pop_front();
    }
    int waits = 0;
};

InputEvent Down(uint16_t key) { return InputEvent{InputKind::KeyDown, key}; }
InputEvent Up(uint16_t key) { return InputEvent{InputKind::KeyUp, key}; }
InputEvent Quit() { return InputEvent{InputKind::Quit, 0}; }

struct RunRecord {
    std::vector<std::string> ran;
    std::vector<int> answers;  // what each run answers, in order (0 when used up)
    host::HomeRunApp runner(Presenter* expected) {
        return [this, expected](size_t index, const HomeEntry& app, Presenter& window) {
            EXPECT_EQ(app.name, "app_" + std::to_string(index)) << "the index names the app";
            EXPECT_EQ(&window, expected) << "the app runs in the same window";
            ran.push_back(app.name);
            size_t i = ran.size() - 1;
            return i < answers.size() ? answers[i] : 0;
        };
    }
};

RunPlan Config() {
    RunPlan c;
    c.device.width = 176;
    c.device.height = 220;
    c.device.depth = 16;
    c.scale = 3;
    c.app.name = "ignored";
    return c;
}

TEST(HomeScreenLoop, EnterRunsTheChosenAppAndTheListComesBack) {
    ScriptedWindow window;
    window.batches = {{Down(KeyDown), Up(KeyDown)},
                      {Down(KeySelect)},
                      {Down(KeyUp)},
                      {Down(KeySelect)},
                      {Quit()}};
    RunRecord runs;
    std::string error;
    int status = host::RunHomeScreen(window, Config(), Apps(3), runs.runner(&window), &error);
    EXPECT_EQ(status, 0) << error;
    EXPECT_EQ(runs.ran, (std::vector<std::string>{"app_1", "app_0"}));
    // Opened for the list at first and again after each run, at the configured screen and scale,
    // titled for the home screen.
    ASSERT_EQ(window.opens.size(), 3u);
    for (const RunPlan& c : window.opens) {
        EXPECT_EQ(c.device.screenWidth(), 176);
        EXPECT_EQ(c.device.screenHeight(), 220);
        EXPECT_EQ(c.scale, 3);
        EXPECT_EQ(c.app.name, "");
    }
}

TEST(HomeScreenLoop, TheListIsShownWithTheRunsPlanTurnedAndCapped) {
    // The plan the runs get: landscape, an fps cap, an added key, PNGs every frame.
    RunPlan plan = Config();
    plan.device.landscape = true;
    plan.fpsCap = 24;
    plan.shotEvery = 1;
    plan.keyBindings = {{"W", KeyUp, "test"}};
    ScriptedWindow window;
    window.batches = {{Down(KeySelect)}, {Quit()}};
    RunRecord runs;
    std::string error;
    EXPECT_EQ(host::RunHomeScreen(window, plan, Apps(2), runs.runner(&window), &error), 0);
    ASSERT_EQ(window.opens.size(), 2u);
    for (const RunPlan& shown : window.opens) {
        EXPECT_EQ(shown.device.screenWidth(), 220);
        EXPECT_EQ(shown.device.screenHeight(), 176);
        EXPECT_EQ(shown.fpsCap, 24);
        EXPECT_EQ(shown.scale, 3);
        ASSERT_EQ(shown.keyBindings.size(), 1u);
        EXPECT_EQ(shown.keyBindings[0].keyboardKey, "W");
        EXPECT_EQ(shown.shotEvery, 0u) << "the list is no run: no PNGs of it";
        EXPECT_EQ(shown.app.name, "");
    }
    // The list is drawn on the turned screen.
    ASSERT_FALSE(window.pictures.empty());
    EXPECT_EQ(window.pictures[0].size(), 220u * 176u * 3u);
}

TEST(HomeScreenLoop, QuitOnTheListEndsWithoutRunningAnything) {
    ScriptedWindow window;
    window.batches = {{Down(KeyDown), Quit(), Down(KeySelect)}};
    RunRecord runs;
    std::string error;
    EXPECT_EQ(host::RunHomeScreen(window, Config(), Apps(3), runs.runner(&window), &error), 0);
    EXPECT_TRUE(runs.ran.empty());
}

TEST(HomeScreenLoop, InputArrivingWithTheChoiceIsNotAppliedAfterTheRun) {
    ScriptedWindow window;
    // Down after Select in the same batch belongs to the list as it was: it is dropped, so the
    // next Select runs the same app again.
    window.batches = {{Down(KeySelect), Down(KeyDown)}, {Down(KeySelect)}, {Quit()}};
    RunRecord runs;
    std::string error;
    host::RunHomeScreen(window, Config(), Apps(3), runs.runner(&window), &error);
    EXPECT_EQ(runs.ran, (std::vector<std::string>{"app_0", "app_0"}));
}

TEST(HomeScreenLoop, AFailedRunIsReportedOnTheListAndInTheStatus) {
    ScriptedWindow window;
    window.batches = {{Down(KeySelect)}, {}, {Down(KeyDown), Down(KeySelect)}, {Quit()}};
    RunRecord runs;
    runs.answers = {3, 0};
    std::string error;
    int status = host::RunHomeScreen(window, Config(), Apps(3), runs.runner(&window), &error);
    EXPECT_EQ(status, 3);
    ASSERT_GE(window.pictures.size(), 3u);
    // The picture after the failed run differs from the first one by the red note line.
    auto redPixels = [](const std::vector<uint8_t>& rgb) {
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] > 0x90 && rgb[i + 1] < 0x60 && rgb[i + 2] < 0x60) ++n;
        return n;
    };
    EXPECT_EQ(redPixels(window.pictures[0]), 0);
    EXPECT_GT(redPixels(window.pictures[1]), 10);
    // Moving on clears the note.
    EXPECT_EQ(redPixels(window.pictures[2]), 0);
}

TEST(HomeScreenLoop, KeysOtherThanTheArrowsAndSelectChangeNothing) {
    ScriptedWindow window;
    window.batches = {{Down(0xE022), Down(KeyClr), Down(KeyStar), Up(KeySelect),
                       InputEvent{InputKind::Suspend, 0}, InputEvent{InputKind::Screenshot, 0}},
                      {Down(KeySelect)},
                      {Quit()}};
    RunRecord runs;
    std::string error;
    host::RunHomeScreen(window, Config(), Apps(3), runs.runner(&window), &error);
    EXPECT_EQ(runs.ran, (std::vector<std::string>{"app_0"}));
    EXPECT_EQ(window.opens.size(), 2u);
}

TEST(HomeScreenLoop, LeftAndRightMoveAPageAtATime) {
    ScriptedWindow window;
    window.batches = {{Down(KeyRight)}, {Down(KeySelect)}, {Down(KeyRight), Down(KeyRight)},
                      {Down(KeyLeft)},  {Down(KeySelect)}, {Quit()}};
    RunRecord runs;
    std::string error;
    std::optional<HomeFonts> fonts = HomeFonts::Open(&error);
    ASSERT_TRUE(fonts) << error;
    size_t page = host::HomeRowsShown(*fonts, 220);
    host::RunHomeScreen(window, Config(), Apps(30), runs.runner(&window), &error);
    ASSERT_EQ(runs.ran.size(), 2u);
    EXPECT_EQ(runs.ran[0], "app_" + std::to_string(page));
    EXPECT_EQ(runs.ran[1], "app_" + std::to_string(2 * page));
}

TEST(HomeScreenLoop, SelectOnAnEmptyListRunsNothing) {
    ScriptedWindow window;
    window.batches = {{Down(KeySelect)}, {Down(KeyDown)}, {Quit()}};
    RunRecord runs;
    std::string error;
    EXPECT_EQ(host::RunHomeScreen(window, Config(), {}, runs.runner(&window), &error), 0);
    EXPECT_TRUE(runs.ran.empty());
}

TEST(HomeScreenLoop, NeedsAWindowThatTakesInput) {
    ScriptedWindow window;
    window.interactiveFlag = false;
    RunRecord runs;
    std::string error;
    EXPECT_EQ(host::RunHomeScreen(window, Config(), Apps(1), runs.runner(&window), &error), 1);
    EXPECT_NE(error.find("window"), std::string::npos) << error;
    EXPECT_EQ(window.waits, 0);
}

TEST(HomeScreenLoop, AWindowThatDoesNotOpenEndsTheHomeScreen) {
    ScriptedWindow window;
    window.failOpen = true;
    RunRecord runs;
    std::string error;
    EXPECT_EQ(host::RunHomeScreen(window, Config(), Apps(1), runs.runner(&window), &error), 1);
    EXPECT_EQ(error, "velkar: no window");
    EXPECT_EQ(window.waits, 0);
}

TEST(HomeScreenLoop, ABadScreenConfigIsRefused) {
    for (auto [w, h, d] :
         {std::tuple{0, 220, 16}, std::tuple{176, -1, 16}, std::tuple{176, 220, 24}}) {
        ScriptedWindow window;
        RunPlan c = Config();
        c.device.width = w;
        c.device.height = h;
        c.device.depth = d;
        RunRecord runs;
        std::string error;
        EXPECT_EQ(host::RunHomeScreen(window, c, Apps(1), runs.runner(&window), &error), 1);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(window.opens.empty());
    }
}

}  // namespace
