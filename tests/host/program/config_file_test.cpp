// config_file_test.cpp - test side: the settings file: what it sets, that the command line wins,
// that velkar config says where each value came from, and one line for each kind of bad line.
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "host/program/cli.h"
#include "host/presenters/png_writer.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::ScopedEnv;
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
    ScopedEnv readDefault("VELKAR_NO_CONFIG", nullptr);
    ScopedEnv home("XDG_CONFIG_HOME", dir.path().c_str());
    Outcome shown = RunVelkar({"config"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(SettingLine(shown.out, "depth").find("32"), std::string::npos) << shown.out;
    EXPECT_NE(SettingLine(shown.out, "depth").find(dir / "velkar/config.toml line 1"),
              std::string::npos)
        << shown.out;
}

// --no-config reads no settings file; VELKAR_NO_CONFIG=1 skips the default one (what every
// test of the tree runs with), while a file named with --config is still read.
TEST(ConfigFile, NoConfigAndVelkarNoConfigLeaveTheUsersSettingsOut) {
    TempDir dir;
    std::filesystem::create_directories(dir / "velkar");
    // A user's settings that would change every run: a bigger, turned screen at scale 2.
    WriteFile(dir / "velkar/config.toml",
              "screen = \"qvga\"\nscale = 2\nlandscape = true\nout = \"" + dir / "user-out" +
                  "\"\n");
    WriteFile(dir / "named.toml", "depth = 32\n");
    ScopedEnv home("XDG_CONFIG_HOME", dir.path().c_str());
    struct Case {
        const char* env;  // VELKAR_NO_CONFIG, or null for unset
        std::vector<std::string> args;
        const char* file;   // velkar config's "settings file:" line
        const char* screen; // the screen the settings give
        const char* depth;
    };
    const std::string named = dir / "named.toml";
    const Case cases[] = {
        {nullptr, {}, "", "320x240", "16"},
        {nullptr, {"--no-config"}, "none (--no-config)", "176x220", "16"},
        {"1", {}, "none (VELKAR_NO_CONFIG is set)", "176x220", "16"},
        {"yes", {}, "none (VELKAR_NO_CONFIG is set)", "176x220", "16"},
        {"0", {}, "", "320x240", "16"},
        {"1", {"--config", named}, "", "176x220", "32"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("VELKAR_NO_CONFIG", c.env);
        std::vector<std::string> args = {"config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome shown = RunVelkar(args);
        std::string what = std::string(c.env ? c.env : "(unset)") + " " +
                           ::testing::PrintToString(c.args);
        ASSERT_EQ(shown.status, 0) << what << ": " << shown.err;
        std::string file = *c.file ? c.file
                                   : (c.args.empty() ? dir / "velkar/config.toml" : named);
        EXPECT_NE(shown.out.find("settings file: " + file + "\n"), std::string::npos)
            << what << "\n" << shown.out;
        EXPECT_NE(SettingLine(shown.out, "screen").find(c.screen), std::string::npos)
            << what << "\n" << shown.out;
        EXPECT_NE(SettingLine(shown.out, "depth").find(c.depth), std::string::npos)
            << what << "\n" << shown.out;
    }
    // A run, too: the default 176x220 picture in --out, nothing in the user's folder.
    Outcome run = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "1",
                             "--no-config", "--out", dir / "o"});
    ASSERT_EQ(run.status, 0) << run.err;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(dir / "o/velkar_spine.png", &w, &h, &rgb));
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 220);
    EXPECT_FALSE(std::filesystem::exists(dir / "user-out"));
    Outcome both = RunVelkar({"config", "--no-config", "--config", named});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--config and --no-config exclude each other"), std::string::npos)
        << both.err;
}

// The settings file is read as the host reads its inputs: a FIFO, a folder or a device named
// like it is one line and exit 2, at --config's name and at the default one, never a wait or an
// empty file taken silently.
TEST(ConfigFile, ASettingsFileThatIsNotARegularFileIsOneLine) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* message;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); },
         "a FIFO, not a regular file"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p); },
         "a directory, not a regular file"},
        {"a link to /dev/zero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "a character device, not a regular file"},
        {"larger than 1 MB",
         [](const std::string& p) {
             WriteFile(p, "");
             std::filesystem::resize_file(p, 2u << 20);
         },
         "2097152 bytes, more than the 1048576 the host reads"},
    };
    for (const Case& c : cases) {
        for (bool named : {true, false}) {
            TempDir dir;
            std::filesystem::create_directories(dir / "velkar");
            std::string path = dir / "velkar/config.toml";
            c.make(path);
            ScopedEnv readDefault("VELKAR_NO_CONFIG", nullptr);
            ScopedEnv home("XDG_CONFIG_HOME", dir.path().c_str());
            std::vector<std::string> args = {"run", VELKAR_SPINE_APP_DIR, "--headless",
                                             "--frames", "1", "--out", dir / "o"};
            if (named) args.insert(args.end(), {"--config", path});
            Outcome o = RunVelkar(args);
            EXPECT_EQ(o.status, 2) << c.what << (named ? " named" : " default") << ": " << o.err;
            EXPECT_EQ(o.err, "velkar: cannot read the settings file " + path + ": " + c.message +
                                 "\n")
                << c.what;
        }
    }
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
