// config_file_test.cpp - test side: the settings file: what it sets, that the command line wins,
// that velkar config says where each value came from, and one line for each kind of bad line.
#include <cstdlib>

#include "host/program/cli.h"
#include "host/presenters/png_writer.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::TempDir;
using hosttest::WriteFile;

using hosttest::Outcome;
using hosttest::RunVelkar;

// The line of velkar config's output for a setting, or "".
std::string SettingLine(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0) return line;
    return "";
}

TEST(ConfigFile, SetsTheRunAndTheCommandLineOverridesIt) {
    TempDir dir;
    std::string file = dir / "config.toml";
    WriteFile(file, "# mine\nscreen = \"40x30\"\ndepth = 32\nscale = 3\nout = \"" + dir / "o" +
                        "\"\n[keys]\nup = [\"W\", \"Keypad 8\"]\n");
    // A headless run takes the file's screen and scale; --scale on the command line wins.
    Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "2", "--config",
                           file, "--scale", "2"});
    ASSERT_EQ(o.status, 0) << o.err;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(dir / "o/velkar_spine.png", &w, &h, &rgb)) << o.out;
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 60);

    Outcome shown = RunVelkar({"config", "--config=" + file, "--depth", "16"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(SettingLine(shown.out, "screen").find("40x30"), std::string::npos) << shown.out;
    EXPECT_NE(SettingLine(shown.out, "screen").find(file + " line 2"), std::string::npos);
    EXPECT_NE(SettingLine(shown.out, "depth").find("16"), std::string::npos) << shown.out;
    EXPECT_NE(SettingLine(shown.out, "depth").find("command line"), std::string::npos);
    EXPECT_NE(SettingLine(shown.out, "shot_every").find("default"), std::string::npos);
    EXPECT_NE(SettingLine(shown.out, "keys.up").find("W, Keypad 8"), std::string::npos)
        << shown.out;
    EXPECT_NE(SettingLine(shown.out, "keys.up").find(file + " line 7"), std::string::npos);
}

TEST(ConfigFile, TheDefaultFileIsUnderXdgConfigHome) {
    TempDir dir;
    std::filesystem::create_directories(dir / "velkar");
    WriteFile(dir / "velkar/config.toml", "depth = 32\n");
    const char* before = std::getenv("XDG_CONFIG_HOME");
    std::string saved = before ? before : "";
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    Outcome shown = RunVelkar({"config"});
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(SettingLine(shown.out, "depth").find("32"), std::string::npos) << shown.out;
    EXPECT_NE(SettingLine(shown.out, "depth").find(dir / "velkar/config.toml line 1"),
              std::string::npos)
        << shown.out;
}

TEST(ConfigFile, ABadLineIsOneErrorNamingFileLineAndWhatWasExpected) {
    TempDir dir;
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {"depth = 24\n", "line 1: depth must be 16 or 32, not '24'"},
        {"# a comment\nscreen = \"12\"\n", "line 2: screen needs WxH"},
        {"scale = 99\n", "line 1: scale must be 1 to 16"},
        {"colour = 1\n", "line 1: unknown setting 'colour' (expected device, screen, "},
        {"depth =\n", "line 1: "},
        {"depth = [16]\n", "line 1: depth needs a plain value"},
        {"keys = 3\n", "line 1: keys must be a table"},
        {"[keys]\nfly = \"W\"\n", "line 2: keys.fly: not a handset key"},
        {"[keys]\n\nup = [\"W\", 5]\n", "line 3: keys.up: expected keyboard key names"},
        {"depth = 32\n\xC3\xA9 = 1\n", "line 2: a character beyond ASCII outside a string"},
    };
    for (const Case& c : cases) {
        std::string file = dir / "bad.toml";
        WriteFile(file, c.text);
        Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--config", file});
        EXPECT_EQ(o.status, 2) << c.text;
        EXPECT_EQ(o.err.rfind("velkar: " + file + " " + c.message, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // Keyboard key names are the window's: velkar config asks its plug-in.
    WriteFile(dir / "bad.toml", "[keys]\nup = \"NoSuchKey\"\n");
    Outcome key = RunVelkar({"config", "--config", dir / "bad.toml"});
    EXPECT_EQ(key.status, 2);
    EXPECT_EQ(key.err, "velkar: " + dir / "bad.toml" +
                           " line 2: keys.up: 'NoSuchKey' is not a keyboard key name (such as "
                           "\"W\", \"Space\", \"Keypad 8\")\n");
    Outcome missing = RunVelkar({"config", "--config", dir / "none.toml"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "velkar: no settings file " + dir / "none.toml" + "\n");
}

}  // namespace
