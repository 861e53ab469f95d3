// window_xvfb_test.cpp - host side tests: the velkar program's window on a real X server
// (Xvfb), looked at from outside by window_probe: what the window shows, its title, its keys,
// and the home screen's way in and out of an applet. Skipped where xvfb-run is not installed.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

    // Runs velkar with args under a fresh Xvfb (1280x1024, 24 bits) while the probe takes steps.
    ProbeRun Run(const std::vector<std::string>& steps, const std::vector<std::string>& args) {
        std::string log = dir_ + "/velkar.log";
        std::string cmd = "cd " + Quote(dir_) +
                          " && xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " +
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
    // The title names the app and, once frames arrive, their rate.
    std::string title = run.starting("title ");
    ASSERT_FALSE(title.empty()) << run.all();
    EXPECT_EQ(title.substr(title.size() - 4), " fps") << title;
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

}  // namespace
