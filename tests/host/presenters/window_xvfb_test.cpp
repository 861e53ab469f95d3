// window_xvfb_test.cpp - host side tests: the velkar program's window on a real X server
// (Xvfb), looked at from outside by window_probe: what the window shows, its title, its keys,
// and the home screen's way in and out of an applet. Skipped where xvfb-run is not installed.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "animation_decode.h"

namespace {

// An RGB image read from a PNG the probe or velkar wrote (empty when it cannot be read).
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * width + x) * 3];
    }
};

Picture ReadPicture(const std::string& file) {
    Picture p;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return p;
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return Picture();
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    return p;
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct ProbeRun {
    int status = -1;
    std::vector<std::string> lines;  // what the probe printed, one step a line
    std::string log;                 // what velkar printed (stdout and stderr)

    bool has(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    // The first line that starts with prefix, or "".
    std::string starting(const std::string& prefix) const {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return l;
        return "";
    }
    // After the probe's "sends" step: the program sent its own window nothing. A message to the
    // window still in flight when the window is destroyed (on quitting) is answered with
    // BadWindow, which ends the program through Xlib's default handler with status 1.
    bool sentNothingToItsWindow() const { return has("sends 0"); }
    std::string all() const {
        std::string s;
        for (const std::string& l : lines) s += l + "\n";
        return s + "--- velkar:\n" + log;
    }
};

class WindowOnXvfb : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xvfb-run is not installed (Debian: xvfb, xauth)";
        char pattern[] = "/tmp/velkar-window-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (!dir_.empty()) std::system(("rm -rf " + Quote(dir_)).c_str());
    }

    // Runs velkar with args under a fresh Xvfb (1280x1024, 24 bits) while the probe takes steps;
    // env: NAME=VALUE words set for them.
    ProbeRun Run(const std::vector<std::string>& steps, const std::vector<std::string>& args,
                 const std::string& env = "") {
        std::string log = dir_ + "/velkar.log";
        std::string cmd = "cd " + Quote(dir_) + " && " + env +
                          " xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " +
                          Quote(VELKAR_WINDOW_PROBE) + " --log " + Quote(log);
        for (const std::string& s : steps) cmd += " " + Quote(s);
        cmd += " -- " + Quote(VELKAR_PROGRAM);
        for (const std::string& a : args) cmd += " " + Quote(a);
        cmd += " 2>&1";
        ProbeRun run;
        FILE* out = popen(cmd.c_str(), "r");
        if (!out) return run;
        char line[1024];
        while (std::fgets(line, sizeof line, out)) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            run.lines.push_back(l);
        }
        int status = pclose(out);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        run.log = text.str();
        return run;
    }

    std::string dir_;
};

struct DepthCase {
    const char* depth;
    int tolerance;  // RGB565 loses the low bits of (64, 128, 191)
};

class SpineWindow : public WindowOnXvfb, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(SpineWindow, ShowsTheClearedFramesScaledWithTheRateInTheTitle) {
    const DepthCase& c = GetParam();
    std::string shot = dir_ + "/spine.png";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "size",
                        "color=64,128,191," + std::to_string(c.tolerance), "shot=" + shot, "close",
                        "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "2", "--depth", c.depth,
                        "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    // The title names the app and, once frames arrive, their rate (and the rate shown, when the
    // window shows fewer).
    std::string title = run.starting("title ");
    ASSERT_FALSE(title.empty()) << run.all();
    unsigned fps = 0, shown = 0, dropped = 0;
    int got = std::sscanf(title.c_str(),
                          "title velkar - velkar_spine - %u fps, shown %u, dropped %u", &fps,
                          &shown, &dropped);
    EXPECT_TRUE(got == 1 || got == 3) << title;
    if (got == 1) {
        EXPECT_EQ(title.substr(title.size() - 4), " fps") << title;
    }
    // The 176x220 screen at scale 2, every pixel of it the spine's clear colour.
    EXPECT_TRUE(run.has("size 352 440")) << run.all();
    EXPECT_TRUE(run.has("color ok")) << run.all();
    EXPECT_TRUE(run.has("shot " + shot)) << run.all();
    // Closing the window ends the run cleanly: nothing left behind, status 0.
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
    EXPECT_EQ(run.log.find("behind"), std::string::npos) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Depths, SpineWindow,
                         ::testing::Values(DepthCase{"16", 6}, DepthCase{"32", 2}),
                         [](const auto& test) { return std::string("depth") + test.param.depth; });

TEST_F(WindowOnXvfb, AClickOnAPanelsTabShowsThatPanel) {
    // One click on the Events tab (the second, 442,37 of the 912-pixel window) shows the Events
    // panel, whose first filter checkbox is ticked: ImGui's check mark colour at 365,60, where
    // the Frames panel has dark background and text.
    // The cube: its 10 ms frames keep the inspector's frames paced, which is when a click's
    // press and release come between two of them.
    ProbeRun run = Run({"title=velkar - velkar_02 - ", "key=F1", "at=362,4,41,74,122,10",
                        "click=442,37", "at=365,60,66,150,250,12", "close", "exit"},
                       {"run", "velkar_02", "--window", "--scale", "2", "--out", dir_ + "/out",
                        "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    int seen = 0;
    for (const std::string& l : run.lines) seen += l == "at ok";
    EXPECT_EQ(seen, 2) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
}

TEST_F(WindowOnXvfb, F1ShowsTheInspectorBesideTheExactScreenAndF1HidesIt) {
    // The spine clears to (64, 128, 191) at depth 32. With the inspector open the window is
    // wider and taller, the panels' title bar (ImGui's active title colour) shows right of the
    // screen, and the screen's 352 x 440 pixels are still the spine's, every one.
    std::string shot = dir_ + "/open.png";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "color=64,128,191,2", "key=F1",
                        "at=362,4,41,74,122,10", "size", "shot=" + shot, "key=F12", "key=F1",
                        "color=64,128,191,2", "size", "close", "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "2", "--depth", "32",
                        "--out", dir_ + "/out", "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("at ok")) << run.all();
    EXPECT_TRUE(run.has("size 912 640")) << run.all();
    EXPECT_TRUE(run.has("size 352 440")) << run.all();  // closed again: the window as before
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();

    Picture p = ReadPicture(shot);
    ASSERT_EQ(p.width, 912) << run.all();
    ASSERT_EQ(p.height, 640);
    int wrong = 0;
    for (int y = 0; y < 440; ++y)
        for (int x = 0; x < 352; ++x) {
            const unsigned char* c = p.at(x, y);
            wrong += std::abs(c[0] - 64) > 2 || std::abs(c[1] - 128) > 2 || std::abs(c[2] - 191) > 2;
        }
    EXPECT_EQ(wrong, 0) << "screen pixels changed under the inspector";
    // The panels: text (antialiased: many greys) and widgets, not an empty area.
    std::set<int> colours;
    for (int y = 0; y < p.height; ++y)
        for (int x = 352; x < p.width; ++x) {
            const unsigned char* c = p.at(x, y);
            colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
        }
    EXPECT_GT(colours.size(), 8u);
    // A screenshot taken with the inspector open is the handset screen alone (at --scale 2).
    Picture screenshot = ReadPicture(dir_ + "/out/velkar_spine-shot-1.png");
    EXPECT_EQ(screenshot.width, 352) << run.log;
    EXPECT_EQ(screenshot.height, 440);
}

// The display is probed once and the window opens from that same start: made with DISPLAY then
// pointing at no server, it still opens (a second start of SDL's video would fail, as it did
// now and then on a busy machine).
TEST_F(WindowOnXvfb, TheDisplayIsProbedOnceAndTheWindowOpensFromThatStart) {
    std::string cmd = "cd " + Quote(dir_) +
                      " && xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " +
                      Quote(VELKAR_WINDOW_START_ONCE) + " 2>&1";
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string said;
    char line[512];
    while (std::fgets(line, sizeof line, out)) said += line;
    int status = pclose(out);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << said;
    EXPECT_NE(said.find("opened 176x220"), std::string::npos) << said;
}

// A shot, a capture started and stopped each show a short notice over the picture (bottom left)
// and go again; a recorded window run shows a mark (top right) all along. The shot's "wrote" line
// reaches velkar's output at once, though that output is a file. (The spine's screen is its clear
// colour everywhere else: SpineWindow.)
TEST_F(WindowOnXvfb, ShotsCapturesAndARecordingShowInTheWindow) {
    const std::string spine = "64,128,191,0", notice = "32,32,32,0", mark = "176,0,0,0";
    const std::string underNotice = "at=8,432,", onMark = "at=344,8,";
    ProbeRun run = Run({"title=velkar - velkar_spine", "size", onMark + mark, underNotice + spine,
                        "key=F12", underNotice + notice, "said=velkar: wrote " + dir_ +
                        "/out/velkar_spine-shot-1.png\n", underNotice + spine, "key=F9",
                        underNotice + notice, underNotice + spine, "key=F9", underNotice + notice,
                        onMark + mark, "key=Escape", "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "2", "--depth", "32",
                        "--record", dir_ + "/rec.txt", "--out", dir_ + "/out"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("size 352 440")) << run.all();
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "at ok"), 8) << run.all();
    EXPECT_TRUE(run.has("said ok")) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
    // The notices are the window's: the shot holds the screen alone.
    Picture shot = ReadPicture(dir_ + "/out/velkar_spine-shot-1.png");
    ASSERT_EQ(shot.width, 352) << run.all();
    EXPECT_EQ(shot.at(4, 436)[0], 64);
    EXPECT_EQ(shot.at(348, 4)[0], 64);
}

// The share of a picture's pixels (left of x1) within tol of r, g, b.
double ShareNear(const Picture& p, int x1, int r, int g, int b, int tol) {
    int near = 0, all = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < std::min(x1, p.width); ++x, ++all) {
            const unsigned char* c = p.at(x, y);
            near += std::abs(c[0] - r) <= tol && std::abs(c[1] - g) <= tol && std::abs(c[2] - b) <= tol;
        }
    return all ? double(near) / all : 0;
}

TEST_F(WindowOnXvfb, ACrashKeepsTheWindowWithItsReportAndTheInspectorAndEnterStartsItAgain) {
    // The crash module clears to orange (255, 128, 0 at depth 32) and runs an illegal
    // instruction on key 6 (a fault the sanitizers of a sanitizer build leave to velkar). The
    // window stays: the last frame dimmed to a third under the report's first lines, the
    // inspector readable after the fact; Enter starts the applet again, Esc leaves.
    std::string crashed = dir_ + "/crashed.png", inspected = dir_ + "/inspected.png";
    // The title says so before the dimmed picture is drawn: the shot waits for it (a corner
    // no line of the report reaches).
    ProbeRun run = Run({"title=velkar - velkar_crash - ", "color=255,128,0,2", "key=6",
                        "ends=crashed", "at=345,433,85,42,0,3", "shot=" + crashed, "key=F1", "at=362,4,41,74,122,10",
                        "varied=352,8", "shot=" + inspected, "key=F1", "key=Return", "color=255,128,0,2",
                        "key=6", "ends=crashed", "key=Escape", "exit", "sends"},
                       {"run", VELKAR_CRASH_APP_DIR, "--window", "--scale", "2", "--depth", "32",
                        "--out", dir_ + "/out"});
    EXPECT_TRUE(run.has("exit 5")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
    // Crashed twice, reported twice, the window there all along.
    size_t first = run.log.find("velkar: velkar_crash crashed: SIGILL");
    ASSERT_NE(first, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("velkar: velkar_crash crashed: SIGILL", first + 1), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/velkar_crash-crash.txt"));

    Picture p = ReadPicture(crashed);
    ASSERT_EQ(p.width, 352) << run.all();
    // Mostly the dimmed orange, and lines of text over it.
    EXPECT_GT(ShareNear(p, 352, 85, 42, 0, 3), 0.6) << crashed;
    EXPECT_LT(ShareNear(p, 352, 255, 128, 0, 3), 0.01) << "not dimmed";
    EXPECT_GT(ShareNear(p, 352, 255, 200, 80, 60) + ShareNear(p, 352, 235, 235, 235, 60), 0.002)
        << "no report on it";
    // The inspector opens beside it after the crash, its panels drawn.
    Picture q = ReadPicture(inspected);
    EXPECT_GT(q.width, 352) << run.all();
    std::set<int> colours;
    for (int y = 0; y < q.height; ++y)
        for (int x = 352; x < q.width; ++x) {
            const unsigned char* c = q.at(x, y);
            colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
        }
    EXPECT_GT(colours.size(), 8u) << inspected;
}

TEST_F(WindowOnXvfb, AnAppletStartedFromTheHomeScreenCrashesAndEscBringsTheListBack) {
    // --all lists the test modules after the three applets: the crash module is the fourth
    // row. It crashes (an illegal instruction on key 6); the window stays with its report, and
    // Esc brings the home screen back (its dark blue title bar), from which Esc quits.
    ProbeRun run = Run({"name=velkar", "key=Down", "key=Down", "key=Down", "key=Return",
                        "title=velkar - velkar_crash - ", "color=255,128,0,2", "key=6",
                        "ends=crashed", "key=Escape", "name=velkar", "at=4,2,31,63,122,24",
                        "key=Escape", "exit"},
                       {"run", "--window", "--all", "--scale", "2", "--depth", "32", "--out",
                        dir_ + "/out"});
    EXPECT_TRUE(run.has("at ok")) << run.all();
    EXPECT_TRUE(run.has("exit 5")) << run.all();
    EXPECT_NE(run.log.find("velkar: velkar_crash crashed: SIGILL"), std::string::npos) << run.log;
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/out/velkar_crash-crash.txt"));
}

TEST_F(WindowOnXvfb, AnAppletThatHangsIsSaidToAndEscStopsIt) {
    // The rogue module spins in its key handler on key 0xE040, which no keyboard key gives:
    // --keys is not for the window, so the spin comes from a script the window run starts with.
    // The second Esc waits for the picture after the stop: the title says "stopped" only once
    // the backtraces are taken (slow under the sanitizers) and the post-mortem listens.
    ProbeRun run = Run({"title=velkar - velkar_rogue - ", "ends=not responding", "key=Escape",
                        "ends=stopped: not responding", "key=Escape", "exit"},
                       {"run", VELKAR_ROGUE_APP_DIR, "--window", "--watchdog", "600", "--out",
                        dir_ + "/out", "--keys", "frames 2; key 0xE040"});
    EXPECT_TRUE(run.has("exit 6")) << run.all();
    EXPECT_NE(run.log.find("velkar: velkar_rogue not responding in EvtKey (key 0xE040) for "),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("SpinInKeyHandler"), std::string::npos) << run.log;
}

TEST_F(WindowOnXvfb, WithADisplayTheDefaultIsTheWindow) {
    // No --window: the display is found, so the applet shows in a window and no PNG is written.
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "close", "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--out", dir_ + "/out"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
    EXPECT_EQ(run.log.find("wrote"), std::string::npos) << run.log;
    EXPECT_NE(std::system(("test -e " + Quote(dir_ + "/out")).c_str()), 0)
        << "a PNG folder was made";
}

TEST_F(WindowOnXvfb, AFrameLimitEndsTheWindowRunByItself) {
    ProbeRun run = Run({"exit"}, {"run", VELKAR_SPINE_APP_DIR, "--window", "--frames", "5"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
}

TEST_F(WindowOnXvfb, EscStopsTheApplet) {
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "key=Escape", "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
}

TEST_F(WindowOnXvfb, HomeScreenRunsTheChosenAppAndEscBringsTheListBack) {
    // The list's title bar is dark blue (0x1F3F7A at its top, scaled by 2), its first row is
    // the chosen one (0x4A8AE0 at its top), its hint line at the bottom is grey-blue (0xE4E8EF,
    // through RGB565). All three are looked for when the list first shows and again when Esc has
    // brought it back from the app.
    const std::string bar = "at=4,2,31,63,122,24", row = "at=2,64,74,138,224,40",
                      hint = "at=2,436,228,232,239,6";
    ProbeRun run = Run({"name=velkar", bar, row, hint, "key=Return", "title=velkar - velkar_",
                        "key=Escape", "name=velkar", bar, row, hint, "key=Escape", "exit", "sends"},
                       {"run", "--window", "--scale", "2"});
    ASSERT_EQ(run.status, 0) << run.all();
    int seen = 0;
    for (const std::string& l : run.lines) seen += l == "at ok";
    EXPECT_EQ(seen, 6) << run.all();
    // An applet ran in the window (its name in the title), and Esc on the list quit the program.
    EXPECT_FALSE(run.starting("title velkar - velkar_").empty()) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    // The keys reach the idle list while it waits for input: a wait that answered them with a
    // wakeup message to the window would show here every time, not only when the X server
    // happens to carry it out after the window is gone.
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
}

TEST_F(WindowOnXvfb, TheHomeScreenTakesTheSettingsAsARunDoes) {
    // velkar alone, its settings file turning the screen at scale 2 and capping the rate: the
    // list and the app it runs both show the turned 220x176 screen, as velkar run would. The
    // default settings file is this test's (the tests run with VELKAR_NO_CONFIG=1 otherwise).
    std::filesystem::create_directories(dir_ + "/config/velkar");
    std::ofstream(dir_ + "/config/velkar/config.toml")
        << "landscape = true\nscale = 2\nfps_cap = 20\n";
    ProbeRun run = Run({"name=velkar", "size", "key=Return", "title=velkar - velkar_", "size",
                        "key=Escape", "name=velkar", "size", "key=Escape", "exit"},
                       {}, "VELKAR_NO_CONFIG= XDG_CONFIG_HOME=" + Quote(dir_ + "/config"));
    ASSERT_EQ(run.status, 0) << run.all();
    int turned = 0;
    for (const std::string& l : run.lines) turned += l == "size 440 352";
    EXPECT_EQ(turned, 3) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
}

TEST_F(WindowOnXvfb, ClosingTheWindowDuringAnAppletQuitsTheProgram) {
    // Options without a command are run's: velkar --scale 1 is the home screen at scale 1.
    ProbeRun run =
        Run({"name=velkar", "key=Return", "title=velkar - velkar_", "close", "exit", "sends"},
            {"--scale", "1"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
}

TEST_F(WindowOnXvfb, ClosingTheWindowOnTheListQuitsTheProgram) {
    // velkar with no arguments at all, where a display exists: the home screen.
    ProbeRun run = Run({"name=velkar", "close", "exit", "sends"}, {});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
}

TEST_F(WindowOnXvfb, KeysTheSettingsFileAddsReachTheApplet) {
    // W and the keypad's 8 stand for up; the built-in keys still work beside them.
    std::string settings = dir_ + "/config.toml", trace = dir_ + "/events.txt";
    std::ofstream(settings) << "[keys]\nup = [\"W\", \"Keypad 8\"]\nselect = \"Space\"\n";
    ProbeRun run = Run(
        {"title=velkar - velkar_spine - ", "key=w", "key=KP_8", "key=space", "key=Down",
         "key=Escape", "exit"},
        {"run", VELKAR_SPINE_APP_DIR, "--window", "--config", settings, "--event-trace", trace});
    ASSERT_EQ(run.status, 0) << run.all();
    std::ifstream in(trace);
    std::vector<std::string> presses;
    for (std::string line; std::getline(in, line);)
        if (line.find(" 0x0100 ") != std::string::npos)
            presses.push_back(line.substr(line.find(' ') + 1, 13));
    EXPECT_EQ(presses, (std::vector<std::string>{"0x0100 0xE031", "0x0100 0xE031", "0x0100 0xE035",
                                                 "0x0100 0xE032"}))
        << run.all();
}

TEST_F(WindowOnXvfb, F9StartsAndStopsACaptureOfTheWindowsFrames) {
    std::string out = dir_ + "/out";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "key=F9", "sleep=300", "key=F9",
                        "sleep=100", "key=Escape", "exit"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--out", out});
    ASSERT_EQ(run.status, 0) << run.all();
    std::string file = out + "/velkar_spine-capture-1.gif";
    EXPECT_NE(run.log.find("velkar: capturing to " + file + " (F9 again stops)\n"),
              std::string::npos)
        << run.all();
    EXPECT_NE(run.log.find("velkar: wrote " + file + "\n"), std::string::npos) << run.all();
    hosttest::DecodedAnimation a = hosttest::DecodeGif(file);
    ASSERT_TRUE(a.ok) << file;
    EXPECT_EQ(a.width, 176);
    EXPECT_EQ(a.height, 220);
    ASSERT_FALSE(a.frames.empty());
    // The spine's clear colour, through RGB565; shown for about the time between the two F9s.
    const std::vector<uint8_t>& rgb = a.frames.front().rgb;
    EXPECT_NEAR(rgb[0], 64, 6);
    EXPECT_NEAR(rgb[1], 128, 6);
    EXPECT_NEAR(rgb[2], 191, 6);
    EXPECT_GE(a.frames.back().endMs, 200u);
}

// A stop signal ends a window as its quit does: the capture finished (its trailer), the usual
// end, and then the signal's own status (128+N) for the shell, with SIGHUP taken as SIGTERM.
TEST_F(WindowOnXvfb, AStopSignalEndsTheWindowWithItsOutputsFinishedAndTheSignalsStatus) {
    struct Case {
        const char* signal;
        int status;
    };
    for (const Case& c : {Case{"TERM", 128 + SIGTERM}, Case{"INT", 128 + SIGINT},
                          Case{"HUP", 128 + SIGHUP}}) {
        SCOPED_TRACE(c.signal);
        std::string file = dir_ + "/run-" + c.signal + ".gif";
        ProbeRun run = Run({"title=velkar - velkar_spine - ", "sleep=200",
                            std::string("signal=") + c.signal, "exit"},
                           {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--capture",
                            file, "--out", dir_ + "/out"});
        EXPECT_EQ(run.status, 0) << run.all();
        EXPECT_NE(run.all().find("exit " + std::to_string(c.status)), std::string::npos)
            << run.all();
        EXPECT_NE(run.log.find("the run stopped after"), std::string::npos) << run.all();
        EXPECT_NE(run.log.find("velkar: wrote " + file + "\n"), std::string::npos) << run.all();
        hosttest::DecodedAnimation a = hosttest::DecodeGif(file);
        ASSERT_TRUE(a.ok) << file;
        EXPECT_FALSE(a.frames.empty());
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(WindowOnXvfb, ARecordedWindowRunReplaysHeadlessToTheSameEventsAndFrames) {
    // The spinning cube: a screenshot, up held for a while (it turns another way), key 2 (a
    // texture per face), another screenshot, then Esc; recorded on the window's paced virtual
    // clock, then replayed headless.
    std::string record = dir_ + "/run.txt", live = dir_ + "/live.txt";
    ProbeRun run =
        Run({"title=velkar - velkar_02", "sleep=200", "key=F12", "down=Up", "sleep=300", "up=Up",
             "key=2", "sleep=200", "key=F12", "sleep=100", "key=Escape", "exit"},
            {"run", VELKAR_02_APP_DIR, "--window", "--scale", "1", "--record", record,
             "--event-trace", live, "--log", dir_ + "/live.log", "--out", dir_ + "/live"});
    ASSERT_EQ(run.status, 0) << run.all();
    std::string script = ReadAll(record);
    for (const char* line : {"\npress up\n", "\nrelease up\n", "\npress 2\n",
                             "\nshot velkar_02-shot-1.png\n", "\nshot velkar_02-shot-2.png\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << script;

    std::string replayTrace = dir_ + "/replay.txt";
    std::string command = std::string(VELKAR_PROGRAM) + " run " + Quote(VELKAR_02_APP_DIR) +
                          " --headless --script " + Quote(record) + " --event-trace " +
                          Quote(replayTrace) + " --log " + Quote(dir_ + "/replay.log") + " --out " +
                          Quote(dir_ + "/replay") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string liveEvents = ReadAll(live);
    EXPECT_GT(std::count(liveEvents.begin(), liveEvents.end(), '\n'), 6) << liveEvents;
    EXPECT_EQ(ReadAll(replayTrace), liveEvents) << script;
    EXPECT_EQ(ReadAll(dir_ + "/replay.log"), ReadAll(dir_ + "/live.log"));
    std::string first = ReadAll(dir_ + "/live/velkar_02-shot-1.png");
    std::string second = ReadAll(dir_ + "/live/velkar_02-shot-2.png");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // The same frames at the same times, byte for byte; and the two are different pictures.
    EXPECT_TRUE(first == ReadAll(dir_ + "/replay/velkar_02-shot-1.png"));
    EXPECT_TRUE(second == ReadAll(dir_ + "/replay/velkar_02-shot-2.png"));
    EXPECT_FALSE(first == second);
}

TEST_F(WindowOnXvfb, PauseStepsAndSpeedDriveTheAppletsClockAndShowInTheTitle) {
    // The spinning cube. Paused, two screenshots apart in time are the same picture; a step
    // (period) moves one frame on; the title names each state.
    std::string out = dir_ + "/out";
    ProbeRun run = Run({"title=velkar - velkar_02",
                        "sleep=200",
                        "key=p",
                        "ends= - paused",
                        "key=F12",
                        "sleep=300",
                        "key=F12",
                        "key=period",
                        "sleep=100",
                        "key=F12",
                        "key=p",
                        "key=equal",
                        "ends= - speed 2x",
                        "key=minus",
                        "key=minus",
                        "ends= - speed 0.5x",
                        "down=Tab",
                        "ends= - fast 8x",
                        "up=Tab",
                        "ends= - speed 0.5x",
                        "key=F5",
                        "ends= - suspended, speed 0.5x",
                        "key=Escape",
                        "exit"},
                       {"run", VELKAR_02_APP_DIR, "--window", "--scale", "1", "--out", out, "--log",
                        dir_ + "/log.txt"});
    ASSERT_EQ(run.status, 0) << run.all();
    std::string a = ReadAll(out + "/velkar_02-shot-1.png"),
                b = ReadAll(out + "/velkar_02-shot-2.png"),
                c = ReadAll(out + "/velkar_02-shot-3.png");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty()) << run.all();
    EXPECT_TRUE(a == b) << "frames went on while paused";
    EXPECT_FALSE(b == c) << "the step showed no new frame";
}

TEST_F(WindowOnXvfb, SpeedStartsFromTheCommandLine) {
    ProbeRun run = Run({"title=velkar - velkar_spine", "ends= - speed 0.25x", "key=Escape", "exit"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--speed", "0.25"});
    ASSERT_EQ(run.status, 0) << run.all();
}

// The tint module's red build copied into a folder of the test's own, for velkar to watch.
std::string TintApp(const std::string& dir) {
    std::filesystem::copy(VELKAR_TINT_APP_DIR, dir + "/app",
                          std::filesystem::copy_options::recursive);
    return dir + "/app";
}

// Whether two pictures of the tint module show its white bar in the same place (the same
// virtual time, the same input), the rest of each all one colour; *bar: the bar's pixels.
// Only the rows above the bottom 40 %: the reload's notice lies over the bottom of a 100-pixel
// window for a while.
bool SameBar(const Picture& a, const int ra[3], const Picture& b, const int rb[3], int* bar,
             int* highest) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return false;
    *bar = 0;
    *highest = a.height;
    auto is = [](const unsigned char* c, const int rgb[3]) {
        return std::abs(c[0] - rgb[0]) <= 2 && std::abs(c[1] - rgb[1]) <= 2 &&
               std::abs(c[2] - rgb[2]) <= 2;
    };
    const int white[3] = {255, 255, 255};
    for (int y = 0; y < a.height * 6 / 10; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool wa = is(a.at(x, y), white), wb = is(b.at(x, y), white);
            if (wa != wb) return false;
            if (wa) {
                ++*bar;
                *highest = std::min(*highest, y);
            } else if (!is(a.at(x, y), ra) || !is(b.at(x, y), rb)) {
                return false;
            }
        }
    return true;
}

TEST_F(WindowOnXvfb, AWatchedModuleRebuiltInAnotherColourShowsItWhereTheRunWas) {
    // Red, the bar made half as tall by select, paused; the blue build renamed over the red
    // one: the same window shows blue with the bar where it was (the same virtual time, the
    // input replayed), still paused.
    std::string app = TintApp(dir_), before = dir_ + "/before.png", after = dir_ + "/after.png";
    ProbeRun run = Run({"title=velkar - velkar_tint - ", "at=50,5,255,0,0,2", "key=Return",
                        "key=p", "ends=paused", "shot=" + before,
                        "replace=" + std::string(VELKAR_TINT_BLUE_MODULE) + "," + app +
                            "/velkar_tint.so",
                        "at=50,5,0,0,255,2", "said=reloaded velkar_tint.so, replayed ",
                        // The first picture of the new build has its bar there, full height.
                        "at=1,5,0,0,255,2", "ends=paused", "shot=" + after, "key=Escape", "exit"},
                       {"run", app, "--window", "--watch", "--screen", "100x100", "--depth",
                        "32", "--scale", "1", "--out", dir_ + "/out"});
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    const int red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    int bar = 0, highest = 0;
    EXPECT_TRUE(SameBar(ReadPicture(before), red, ReadPicture(after), blue, &bar, &highest))
        << before << " " << after << "\n" << run.all();
    EXPECT_GT(bar, 0) << "no bar in " << before;
    EXPECT_GE(highest, 50) << "the select before the reload was not replayed";
    // Once, in the same program (one window all along), with the frames it replayed.
    size_t said = run.log.find("velkar: reloaded velkar_tint.so, replayed ");
    ASSERT_NE(said, std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("velkar: reloaded", said + 1), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(" frames in ", said), std::string::npos) << run.log;
}

TEST_F(WindowOnXvfb, AModuleStillBeingWrittenIsNeverLoaded) {
    // The blue build written into the red one's file in place: first a part of it (a link step
    // still running), which keeps the red picture with the reason said; then the whole.
    std::string app = TintApp(dir_), module = app + "/velkar_tint.so";
    std::string blue = VELKAR_TINT_BLUE_MODULE;
    ProbeRun run = Run({"title=velkar - velkar_tint - ", "at=50,5,255,0,0,2",
                        "rewrite=" + blue + "," + module + ",4096",
                        "said=velkar: cannot load " + module + ": cut short",
                        "at=50,5,255,0,0,2", "rewrite=" + blue + "," + module + ",all",
                        "at=50,5,0,0,255,2", "said=velkar: reloaded velkar_tint.so",
                        "key=Escape", "exit"},
                       {"run", app, "--window", "--watch", "--screen", "100x100", "--depth",
                        "32", "--scale", "1", "--out", dir_ + "/out"});
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    size_t refused = run.log.find("velkar: cannot load " + module + ": cut short");
    size_t reloaded = run.log.find("velkar: reloaded velkar_tint.so");
    ASSERT_NE(refused, std::string::npos) << run.log;
    ASSERT_NE(reloaded, std::string::npos) << run.log;
    EXPECT_LT(refused, reloaded) << run.log;
    EXPECT_EQ(run.log.find("velkar: reloaded", reloaded + 1), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("crashed"), std::string::npos) << run.log;
}

}  // namespace

namespace {

// The on-screen keypad of the default handset beside the 176x220 screen at scale 1: three
// columns of 64x42 keys, 6 pixels apart, 10 from the edges; its panel 224 x 350.
constexpr int kScreenWidth = 176;
int KeyX(int column) { return kScreenWidth + 10 + column * 70 + 32; }
int KeyY(int row) { return 10 + row * 48 + 21; }
// A pixel of the key's face near its left edge, where no label is.
std::string Face(int column, int row, const std::string& rgbTolerance) {
    return "at=" + std::to_string(KeyX(column) - 29) + "," + std::to_string(KeyY(row)) + "," +
           rgbTolerance;
}
const char kPanelPixel[] = "at=390,345,42,45,51,3";  // the panel's colour at its bottom corner
const char kPlainKey[] = "218,222,228,14";           // a key's grey face, mid-height
const char kLitKey[] = "58,120,209,14";               // a held key's blue face, mid-height

// The key events a run's event trace holds: "0x0101 0xE035" for a press of select.
std::vector<std::string> KeyEvents(const std::string& trace) {
    std::ifstream in(trace);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        std::string code = line.substr(line.find(' ') + 1, 13);
        if (code.rfind("0x0101", 0) == 0 || code.rfind("0x0102", 0) == 0) events.push_back(code);
    }
    return events;
}

TEST_F(WindowOnXvfb, KShowsTheKeypadBesideTheScreenAndScreenshotsHoldOnlyTheScreen) {
    std::string out = dir_ + "/out", shown = dir_ + "/keypad.png";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", "color=64,128,191,2", "size", "key=k",
                        kPanelPixel, "size", Face(1, 4, kPlainKey), "shot=" + shown, "key=F12",
                        "key=F9", "sleep=200", "key=F9", "key=k", "color=64,128,191,2", "size",
                        "key=Escape", "exit", "sends"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--depth", "32",
                        "--out", out, "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    std::vector<std::string> sizes;
    for (const std::string& l : run.lines)
        if (l.rfind("size ", 0) == 0) sizes.push_back(l);
    EXPECT_EQ(sizes, (std::vector<std::string>{"size 176 220", "size 400 350", "size 176 220"}))
        << run.all();
    // The window as a person sees it: the screen, then the keypad; every key's face grey.
    Picture window = ReadPicture(shown);
    ASSERT_EQ(window.width, 400) << shown;
    EXPECT_NEAR(window.at(20, 20)[2], 191, 3) << "the spine's screen at the left";
    EXPECT_NEAR(window.at(KeyX(2) - 29, KeyY(6))[0], 218, 14) << "the pound key's face";
    // The screenshot and the capture F9 made hold the handset's screen alone.
    Picture screenshot = ReadPicture(out + "/velkar_spine-shot-1.png");
    EXPECT_EQ(screenshot.width, 176);
    EXPECT_EQ(screenshot.height, 220);
    hosttest::DecodedAnimation capture = hosttest::DecodeGif(out + "/velkar_spine-capture-1.gif");
    ASSERT_TRUE(capture.ok) << run.all();
    EXPECT_EQ(capture.width, 176);
    EXPECT_EQ(capture.height, 220);
    EXPECT_TRUE(run.sentNothingToItsWindow()) << run.all();
}

TEST_F(WindowOnXvfb, AClickOnAKeyPressesAndReleasesIt) {
    // select (middle of the second row), then a click in the gap left of down: nothing.
    std::string trace = dir_ + "/events.txt";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", kPanelPixel,
                        "click=" + std::to_string(KeyX(1)) + "," + std::to_string(KeyY(1)),
                        "click=" + std::to_string(KeyX(0)) + "," + std::to_string(KeyY(2)),
                        "click=" + std::to_string(KeyX(2)) + "," + std::to_string(KeyY(6)),
                        "key=Escape", "exit"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--keypad",
                        "--event-trace", trace, "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_EQ(KeyEvents(trace), (std::vector<std::string>{"0x0101 0xE035", "0x0102 0xE035",
                                                          "0x0101 0xE02C", "0x0102 0xE02C"}))
        << run.all();
}

TEST_F(WindowOnXvfb, AKeyHeldFromTheKeyboardLightsUpOnTheKeypad) {
    std::string lit = dir_ + "/lit.png";
    ProbeRun run = Run({"title=velkar - velkar_spine - ", kPanelPixel, Face(1, 0, kPlainKey),
                        "down=Up", Face(1, 0, kLitKey), "shot=" + lit, "up=Up",
                        Face(1, 0, kPlainKey), "down=5", Face(1, 4, kLitKey), "up=5",
                        Face(1, 4, kPlainKey), "key=Escape", "exit"},
                       {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--keypad",
                        "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    int seen = 0;
    for (const std::string& l : run.lines) seen += l == "at ok";
    EXPECT_EQ(seen, 6) << run.all();
    // While up was held, only up was lit.
    Picture shot = ReadPicture(lit);
    ASSERT_EQ(shot.width, 400);
    EXPECT_GT(shot.at(KeyX(1) - 29, KeyY(0))[2], 180);
    EXPECT_LT(shot.at(KeyX(1) - 29, KeyY(0))[0], 100);
    EXPECT_GT(shot.at(KeyX(0) - 29, KeyY(0))[0], 180) << "soft1 not lit";
}

TEST_F(WindowOnXvfb, AKeyTheDeviceLacksIsIgnoredWithANotice) {
    // The touch handset has no digits: 5 is not delivered, a notice over the picture says why
    // (its dark box at the bottom left of the 480x800 window), the arrows work.
    std::string trace = dir_ + "/events.txt", shot = dir_ + "/notice.png";
    ProbeRun run =
        Run({"title=velkar - velkar_spine on touch-large - ", "color=64,128,191,2", "key=5",
             "at=8,792,32,32,32,6", "shot=" + shot, "key=Down", "key=Escape", "exit"},
            {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--device", "touch-large",
             "--event-trace", trace, "--seconds", "60"});
    ASSERT_EQ(run.status, 0) << run.all();
    EXPECT_TRUE(run.has("at ok")) << run.all();
    // Text on the notice's box: light pixels among its dark ones.
    Picture p = ReadPicture(shot);
    ASSERT_EQ(p.width, 480) << run.all();
    int light = 0;
    for (int y = 760; y < 796; ++y)
        for (int x = 8; x < 200; ++x) light += p.at(x, y)[0] > 200 && p.at(x, y)[1] > 200;
    EXPECT_GT(light, 20) << shot;
    EXPECT_EQ(KeyEvents(trace), (std::vector<std::string>{"0x0101 0xE032", "0x0102 0xE032"}))
        << run.all();
}

TEST_F(WindowOnXvfb, AUsersKeysBindingWinsOverVelkarsOwnKeyAndShowsOnTheKeypad) {
    // K is the keypad's own key, but the settings give it to select: it presses select and the
    // keypad stays shown, its select key labelled K.
    std::string settings = dir_ + "/config.toml", trace = dir_ + "/events.txt";
    std::string bound = dir_ + "/bound.png", plain = dir_ + "/plain.png";
    std::ofstream(settings) << "[keys]\nselect = \"K\"\n";
    ProbeRun first = Run({"title=velkar - velkar_spine - ", kPanelPixel, "shot=" + bound,
                          "key=k", "down=Down", Face(1, 2, kLitKey), "size", "up=Down",
                          "key=Escape", "exit"},
                         {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--keypad",
                          "--config", settings, "--event-trace", trace, "--seconds", "60"});
    ASSERT_EQ(first.status, 0) << first.all();
    EXPECT_TRUE(first.has("size 400 350")) << "K did not hide the keypad\n" << first.all();
    EXPECT_EQ(KeyEvents(trace), (std::vector<std::string>{"0x0101 0xE035", "0x0102 0xE035",
                                                          "0x0101 0xE032", "0x0102 0xE032"}))
        << first.all();
    // Without the binding the select key's small label (Return) differs from the bound one's
    // (K Return); the up key's is the same.
    ProbeRun second = Run({"title=velkar - velkar_spine - ", kPanelPixel, "shot=" + plain,
                           "key=Escape", "exit"},
                          {"run", VELKAR_SPINE_APP_DIR, "--window", "--scale", "1", "--keypad",
                           "--seconds", "60"});
    ASSERT_EQ(second.status, 0) << second.all();
    Picture a = ReadPicture(bound), b = ReadPicture(plain);
    ASSERT_EQ(a.width, 400);
    ASSERT_EQ(b.width, 400);
    auto differing = [&](int column, int row) {
        int n = 0;
        for (int y = KeyY(row) + 5; y < KeyY(row) + 19; ++y)
            for (int x = KeyX(column) - 30; x < KeyX(column) + 30; ++x)
                n += std::memcmp(a.at(x, y), b.at(x, y), 3) != 0;
        return n;
    };
    EXPECT_GT(differing(1, 1), 20);
    EXPECT_EQ(differing(1, 0), 0);
}

// The frame a snapshot file says it was taken at (0 when it says none).
unsigned long SnapshotFrame(const std::string& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# frame: ", 0) == 0) return std::stoul(line.substr(9));
    return 0;
}

bool SamePixels(const Picture& a, const Picture& b) {
    return a.width > 0 && a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

TEST_F(WindowOnXvfb, GoingBackASecondAndForwardAgainShowsWhatAHeadlessRunToThatFrameShows) {
    // Paused with F12 and F7 at each stop: where the run was, a second back ([), and forward
    // again (]) to where it was. Each snapshot restored headless gives the window's screenshot,
    // and forward again is the picture from before.
    std::string app = TintApp(dir_), out = dir_ + "/out";
    ProbeRun run = Run({"title=velkar - velkar_tint - ", "at=50,5,255,0,0,2", "key=Return",
                        "said=velkar_tint: tint start", "sleep=1500", "key=p", "ends=paused",
                        "key=F12", "said=shot-1.png", "key=F7", "said=snapshot-1.txt",
                        "key=bracketleft", "said=velkar: at ", "key=F12", "said=shot-2.png",
                        "key=F7", "said=snapshot-2.txt", "key=bracketright",
                        "said=velkar: at 1", "key=F12", "said=shot-3.png", "key=F7",
                        "said=snapshot-3.txt", "key=Escape", "exit"},
                       {"run", app, "--window", "--watch", "--screen", "100x100", "--depth",
                        "32", "--scale", "1", "--out", out});
    ASSERT_TRUE(run.has("exit 0")) << run.all();
    unsigned long frames[3];
    Picture shots[3];
    for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(i + 1);
        std::string snapshot = out + "/velkar_tint-snapshot-" + n + ".txt";
        frames[i] = SnapshotFrame(snapshot);
        shots[i] = ReadPicture(out + "/velkar_tint-shot-" + n + ".png");
        std::string restored = dir_ + "/restored-" + n;
        std::string cmd = Quote(VELKAR_PROGRAM) + " run --restore " + Quote(snapshot) +
                          " --headless --out " + Quote(restored) + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        EXPECT_TRUE(SamePixels(ReadPicture(restored + "/velkar_tint.png"), shots[i]))
            << "stop " << n << ": the window's picture is not the headless run's";
    }
    // A second of the tint module is 100 frames of 10 ms.
    EXPECT_EQ(frames[1] + 100, frames[0]) << run.all();
    EXPECT_EQ(frames[2], frames[0]) << run.all();
    EXPECT_TRUE(SamePixels(shots[2], shots[0])) << "forward again is not where the run was";
    EXPECT_FALSE(SamePixels(shots[1], shots[0])) << "a second back shows the same picture";
}

TEST_F(WindowOnXvfb, RReloadsAndABuildThatDoesNotLoadKeepsTheLastGoodPictureUntilTheNextGoodOne) {
    // R reloads the red build by hand; a shared object that is no applet module (it has no
    // AEEMod_Load) renamed over it fails to load: the red picture stays, the reason in the title
    // and on the terminal; then the blue build renamed over it is reloaded.
    std::string app = TintApp(dir_), module = app + "/velkar_tint.so";
    ProbeRun run = Run({"title=velkar - velkar_tint - ", "at=50,5,255,0,0,2", "key=r",
                        "said=velkar: reloaded velkar_tint.so",
                        "replace=" + std::string(VELKAR_NO_ENTRY_MODULE) + "," + module,
                        "said=has no AEEMod_Load; it is not an applet module",
                        "ends=it is not an applet module", "at=50,5,255,0,0,2",
                        "replace=" + std::string(VELKAR_TINT_BLUE_MODULE) + "," + module,
                        "at=50,5,0,0,255,2", "key=Escape", "exit"},
                       {"run", app, "--window", "--watch", "--screen", "100x100", "--depth",
                        "32", "--scale", "1", "--out", dir_ + "/out"});
    EXPECT_TRUE(run.has("exit 0")) << run.all();
    size_t first = run.log.find("velkar: reloaded velkar_tint.so");
    ASSERT_NE(first, std::string::npos) << run.log;
    size_t failed = run.log.find("has no AEEMod_Load", first);
    ASSERT_NE(failed, std::string::npos) << run.log;
    size_t second = run.log.find("velkar: reloaded velkar_tint.so", failed);
    EXPECT_NE(second, std::string::npos) << "the good build after the bad one was not reloaded\n"
                                         << run.log;
}

TEST_F(WindowOnXvfb, ARecordingThroughAReloadAndAStepBackReplaysTheRunAsItStands) {
    // Select, R, a key, a second back, then a screenshot: the recording, replayed headless,
    // writes the very same screenshot (it was started over by each restart).
    std::string app = TintApp(dir_), out = dir_ + "/out", rec = dir_ + "/rec.txt";
    ProbeRun run = Run({"title=velkar - velkar_tint - ", "key=Return", "sleep=300", "key=r",
                        "said=velkar: reloaded", "sleep=300", "key=Left", "sleep=900",
                        "key=bracketleft", "said=velkar: at ", "key=p", "ends=paused", "key=F12",
                        "said=shot-1.png", "key=Escape", "exit"},
                       {"run", app, "--window", "--watch", "--record", rec, "--screen", "100x100",
                        "--depth", "32", "--out", out});
    ASSERT_TRUE(run.has("exit 0")) << run.all();
    std::string cmd = Quote(VELKAR_PROGRAM) + " run " + Quote(app) +
                      " --headless --screen 100x100 --depth 32 --script " + Quote(rec) +
                      " --out " + Quote(dir_ + "/replayed") + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Picture window = ReadPicture(out + "/velkar_tint-shot-1.png");
    EXPECT_TRUE(SamePixels(ReadPicture(dir_ + "/replayed/velkar_tint-shot-1.png"), window))
        << run.all();
    std::ifstream in(rec);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().rfind("# velkar --record: ", 0), 0u) << "the header once, at the top";
    EXPECT_EQ(text.str().find("# velkar --record: ", 1), std::string::npos) << text.str();
}

}  // namespace
