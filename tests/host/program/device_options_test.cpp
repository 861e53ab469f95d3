// device_options_test.cpp - test side: the device a run plays as the command line and the
// settings file choose it: --device NAME|FILE, device = "..." in the settings, their precedence
// (the default, the file's device, its single values, --device, single options), velkar devices,
// the screen presets' new name, and keys the device lacks refused before the run.
#include <cstdlib>

#include "host/presenters/png_writer.h"
#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::Outcome;
using hosttest::RunVelkar;
using hosttest::ScopedEnv;
using hosttest::TempDir;
using hosttest::WriteFile;

// A setting's value and origin as velkar config shows them, "VALUE # ORIGIN", or "".
std::string Shown(const std::string& out, const std::string& name) {
    // Takes the line apart by its two marks. In "heap = 2M  # default" the "= " is at 5 and the "
    // # " at 9, so the value is the 2 characters from 7 and the origin starts at 13.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The space after the name keeps a setting from matching a longer one that begins the same
        // way.
        if (line.rfind(name + " ", 0) != 0) continue;
        size_t equals = line.find("= "), hash = line.find("  # ");
        std::string value = line.substr(equals + 2, hash - equals - 2);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        // Padding before the # was trimmed above, so expected strings need not know how wide the
        // columns are.
        return value + " # " + line.substr(hash + 4);
    }
    // An empty result equals none of the expected strings, so a setting missing from the output
    // fails its check.
    return "";
}

// The user's settings and profiles under dir for the test's life; VELKAR_NO_CONFIG, which the
// tests' environment sets, taken away meanwhile.
class UserConfig {
  public:
    // dir takes the place of the user's configuration home, so profiles belong in velkar/devices
    // below it. A null value takes a variable away instead of setting it.
    explicit UserConfig(const std::string& dir)
        : home_("XDG_CONFIG_HOME", dir.c_str()), shown_("VELKAR_NO_CONFIG", nullptr) {}

  private:
    // Held as members so that the changes last as long as the object. A test has to give it a
    // name; an unnamed one would end at once.
    ScopedEnv home_, shown_;
};

// One command line and settings file with the four settings expected from them, each written as
// Shown gives it. FILE stands for the path of the settings file, which is not known until the test
// makes its folder.
struct Precedence {
    // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::string settings;           // the settings file ("" for none)
    std::vector<std::string> args;  // after velkar config
    std::string device, screen, depth, heap;
};

class DevicePrecedence : public ::testing::TestWithParam<Precedence> {};

// All four settings are checked in each case, so a source that wins for one value is also seen not
// to touch the others.
TEST_P(DevicePrecedence, LowestFirstTheDefaultTheFilesDeviceItsValuesDeviceOptionThenOptions) {
    const Precedence& c = GetParam();
    TempDir dir;
    std::vector<std::string> args = {"config", "--config", dir / "config.toml"};
    // For an empty string this still writes a file, an empty one, so that --config has something
    // to read.
    WriteFile(dir / "config.toml", c.settings);
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = RunVelkar(args);
    ASSERT_EQ(o.status, 0) << o.err;
    auto expand = [&](std::string s) {
        for (size_t at; (at = s.find("FILE")) != std::string::npos;)
            s.replace(at, 4, dir / "config.toml");
        return s;
    };
    EXPECT_EQ(Shown(o.out, "device"), expand(c.device)) << o.out;
    EXPECT_EQ(Shown(o.out, "screen"), expand(c.screen)) << o.out;
    EXPECT_EQ(Shown(o.out, "depth"), expand(c.depth)) << o.out;
    EXPECT_EQ(Shown(o.out, "heap"), expand(c.heap)) << o.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevicePrecedence,
    ::testing::Values(Precedence{"nothing_set",
                                 "",
                                 {},
                                 "default # default",
                                 "176x220 # default",
                                 "16 # default",
                                 "256M # default"},
                      Precedence{"settings_device",
                                 "device = \"keypad-small\"\n",
                                 {},
                                 "keypad-small # FILE line 1",
                                 "128x160 # device keypad-small",
                                 "16 # device keypad-small",
                                 "2M # device keypad-small"},
                      Precedence{"settings_value_over_settings_device",
                                 "depth = 32\nheap = \"1M\"\ndevice = \"keypad-small\"\n",
                                 {},
                                 "keypad-small # FILE line 3",
                                 "128x160 # device keypad-small",
                                 "32 # FILE line 1",
                                 "1M # FILE line 2"},
                      Precedence{"device_option_over_settings_values",
                                 "depth = 32\ndevice = \"keypad-small\"\n",
                                 {"--device", "keypad-large"},
                                 "keypad-large # command line",
                                 "240x320 # device keypad-large",
                                 "16 # device keypad-large",
                                 "8M # device keypad-large"},
                      Precedence{"options_over_device_option",
                                 "screen = \"qvga\"\n",
                                 {"--heap", "3M", "--screen", "40x30", "--device", "keypad-small"},
                                 "keypad-small # command line",
                                 "40x30 # command line",
                                 "16 # device keypad-small",
                                 "3M # command line"},
                      Precedence{"landscape_turns_the_device",
                                 "",
                                 {"--device", "touch-large", "--landscape"},
                                 "touch-large # command line",
                                 "800x480 # device touch-large",
                                 "32 # device touch-large",
                                 "16M # device touch-large"}),
    [](const ::testing::TestParamInfo<Precedence>& tested) {
        return std::string(tested.param.name);
    });

// First a profile named by its path is played, and the size of the PNG shows that its screen
// reached the run. Then a second tiny.toml, in the user's folder, is found by its bare name.
TEST(DeviceOption, TheDevicesScreenHeapAndGlReachTheRun) {
    TempDir dir;
    WriteFile(dir / "tiny.toml",
              "title = \"a tiny one\"\nheap = \"64K\"\n[screen]\nwidth = 32\nheight = 24\n");
    Outcome o = RunVelkar({"run", VELKAR_SPINE_APP_DIR, "--headless", "--frames", "2", "--device",
                           dir / "tiny.toml", "--out", dir / "o"});
    ASSERT_EQ(o.status, 0) << o.err;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(dir / "o/velkar_spine.png", &w, &h, &rgb)) << o.out;
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 24);
    // A profile the user keeps under a name, found by it.
    std::filesystem::create_directories(dir / "velkar/devices");
    WriteFile(dir / "velkar/devices/tiny.toml", "title = \"kept\"\n[screen]\nwidth = 20\n");
    // Made only now, so the run above still had the environment the tests set.
    UserConfig user(dir.path());
    Outcome shown = RunVelkar({"config", "--device", "tiny"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Width 20 shows that the kept profile was taken and not dir/tiny.toml, which is 32x24. The
    // height, which the kept one leaves out, is the default 220.
    EXPECT_EQ(Shown(shown.out, "screen"), "20x220 # device tiny") << shown.out;
}

TEST(DeviceOption, AProfileThatCannotBeHadIsOneLineAndExitTwo) {
    TempDir dir;
    WriteFile(dir / "bad.toml", "title = \"t\"\n[gl]\nmax_texture_units = 9\n");
    WriteFile(dir / "config.toml", "\ndevice = \"keypad-huge\"\n");
    // Here error is the start of the expected output, not the whole of it.
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A wrong name on the command line has no place to point to, while the same name in the
    // settings is reported with that file and line. The last two texts stop early, leaving the
    // reason for the failed read and the list of profiles open.
    for (const Case& c : {
             Case{{"--device", "keypad-huge"},
                  "velkar: no device profile named 'keypad-huge' (the profiles: default, "
                  "keypad-large, keypad-medium, keypad-small, touch-large; velkar devices lists "
                  "them)\n"},
             Case{{"--device", dir / "bad.toml"},
                  "velkar: " + dir / "bad.toml" +
                      " line 3: gl.max_texture_units needs a whole number from 1 to 8, not 9\n"},
             Case{{"--device", dir / "none.toml"},
                  "velkar: cannot read the device profile " + dir / "none.toml"},
             Case{{"--config", dir / "config.toml"},
                  "velkar: " + dir / "config.toml" +
                      " line 2: no device profile named 'keypad-huge' (the profiles: "},
         }) {
        std::vector<std::string> args = {"run", VELKAR_SPINE_APP_DIR, "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = RunVelkar(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err.substr(0, c.error.size()), c.error);
        // Exactly one newline, so nothing more was printed after the part compared above.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

// A key the device's keypad lacks cannot be pressed: the run does not start.
TEST(DeviceKeys, AScriptPressingAKeyTheDeviceLacksFailsBeforeTheRun) {
    TempDir dir;
    WriteFile(dir / "keys.txt", "frames 1\n\ntap select\npress 5\n");
    // For status 0 the error is not looked at. Otherwise it must match the output in full.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // The whole keypad of touch-large, listed in the message so the user can see what may be
    // pressed.
    const std::string touchKeys = "(its keys: soft1, up, soft2, left, select, right, down, clr)";
    for (const Case& c : {
             Case{{"--device", "touch-large", "--keys", "tap up; key star"},
                  2,
                  "velkar: --keys line 2: key 'star' is not on the keypad of device "
                  "'touch-large' " +
                      touchKeys + "\n"},
             Case{{"--device", "touch-large", "--script", dir / "keys.txt"},
                  2,
                  "velkar: " + dir / "keys.txt" +
                      " line 4: key '5' is not on the keypad of device 'touch-large' " + touchKeys +
                      "\n"},
             Case{{"--device", "touch-large", "--keys", "tap up; tap select; release clr"}, 0, ""},
             // A code without a name is no keypad's key: sent on any device.
             Case{{"--device", "touch-large", "--keys", "tap 0xE0F0"}, 0, ""},
             Case{{"--device", "keypad-small", "--keys", "tap soft2; tap pound"}, 0, ""},
         }) {
        std::vector<std::string> args = {"run", VELKAR_SPINE_APP_DIR, "--headless", "--out",
                                         dir / "o"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome o = RunVelkar(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status) {
            EXPECT_EQ(o.err, c.error);
            // The final PNG is written by a run, so its absence shows that the script was refused
            // before one began.
            EXPECT_FALSE(std::filesystem::exists(dir / "o/velkar_spine.png"));
        }
    }
}

TEST(ScreenPresets, TheOldNameOfARenamedPresetStillWorksWithANotice) {
    Outcome o = RunVelkar({"config", "--screen", "s60"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The notice goes to the error output and the status stays 0, so what reads the settings from
    // the normal output is not disturbed.
    EXPECT_EQ(o.err,
              "velkar: the screen 's60' is now called 'keypad-smart' (the old name still "
              "works)\n");
    // A preset is shown as the size it stands for, not by the name that was typed.
    EXPECT_EQ(Shown(o.out, "screen"), "176x208 # command line");
    Outcome now = RunVelkar({"config", "--screen", "keypad-smart"});
    EXPECT_EQ(now.err, "");
    EXPECT_EQ(Shown(now.out, "screen"), "176x208 # command line");
    // The help lists presets by class, none by a product's name.
    Outcome help = RunVelkar({"--help"});
    EXPECT_NE(help.out.find("keypad-smart 176x208"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("s60"), std::string::npos) << help.out;
}

// The user's keypad-small hides the shipped one, so the list must show it in the same place and
// say so, not add a line.
TEST(DevicesCommand, ListsEveryProfileAndShowsOneWithItsOrigins) {
    TempDir dir;
    std::filesystem::create_directories(dir / "velkar/devices");
    WriteFile(dir / "velkar/devices/keypad-small.toml", "title = \"my small one\"\n");
    UserConfig user(dir.path());
    Outcome list = RunVelkar({"devices"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines;
    std::istringstream in(list.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Five profiles and the closing line that tells where the user's own go. Fatal, because the
    // checks below index the lines.
    ASSERT_EQ(lines.size(), 6u) << list.out;
    EXPECT_EQ(lines[0].rfind("default ", 0), 0u);
    EXPECT_NE(lines[0].find("176x220x16"), std::string::npos);
    EXPECT_NE(lines[0].find("built in"), std::string::npos);
    EXPECT_NE(lines[3].find("keypad-small"), std::string::npos);
    EXPECT_NE(lines[3].find("my small one"), std::string::npos);
    EXPECT_NE(lines[3].find(dir / "velkar/devices/keypad-small.toml (instead of the shipped one)"),
              std::string::npos)
        << lines[3];
    // Width, height and depth of touch-large, the last profile by name.
    EXPECT_NE(lines[4].find("480x800x32"), std::string::npos) << lines[4];
    // NAME is printed as it stands, as a pattern for the user to fill in.
    EXPECT_EQ(lines[5], "your own: " + dir / "velkar/devices/NAME.toml");

    // Each value comes with its origin, and the verdict on Mesa follows on a line of its own.
    Outcome show = RunVelkar({"devices", "show", "keypad-medium"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("heap = \"4M\"  # keypad-medium.toml (shipped) line "),
              std::string::npos)
        << show.out;
    EXPECT_NE(show.out.find("landscape = false  # default\n"), std::string::npos);
    EXPECT_NE(show.out.find("\n# Mesa here: gives all of its GL\n"), std::string::npos);

    // The file itself is well formed; it is refused only for an extension that Mesa does not have.
    WriteFile(dir / "mine.toml",
              "title = \"t\"\n[gl]\nmax_texture_size = 16384\n"
              "max_viewport_dims = [16384, 16384]\nextensions = \"GL_X_none\"\n");
    Outcome above = RunVelkar({"devices", "show", dir / "mine.toml"});
    // Status 1 means the profile was read and printed but Mesa cannot play it. A profile that
    // cannot be found and a wrong command line, both below, give 2.
    EXPECT_EQ(above.status, 1);
    EXPECT_NE(above.out.find("# Mesa here: refused, GL_EXTENSIONS names GL_X_none, which Mesa "
                             "does not have\n"),
              std::string::npos)
        << above.out;
    Outcome none = RunVelkar({"devices", "show", "nope"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err.rfind("velkar: no device profile named 'nope'", 0), 0u) << none.err;
    Outcome bad = RunVelkar({"devices", "list"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "velkar: devices takes nothing, or show NAME (a profile's name or file)\n");
}

}  // namespace

namespace {

// Three profiles that can be told apart by what they give: the kept tiny is 20 wide, the file
// tiny.toml is 30, and the user's keypad-small sets no screen at all.
TEST(DeviceOption, TheUsersProfilesAreHiddenWithTheUsersSettings) {
    TempDir dir;
    std::filesystem::create_directories(dir / "velkar/devices");
    WriteFile(dir / "velkar/devices/tiny.toml", "title = \"kept\"\n[screen]\nwidth = 20\n");
    WriteFile(dir / "velkar/devices/keypad-small.toml", "title = \"mine\"\n");
    WriteFile(dir / "tiny.toml", "title = \"a file\"\n[screen]\nwidth = 30\n");
    UserConfig user(dir.path());
    // --no-config hides them, and so does VELKAR_NO_CONFIG.
    Outcome flag = RunVelkar({"config", "--no-config", "--device", "tiny"});
    // The bare name must fail, though a tiny.toml lies in the folder: a name is not tried as a
    // file.
    EXPECT_EQ(flag.status, 2);
    EXPECT_EQ(flag.err.rfind("velkar: no device profile named 'tiny'", 0), 0u) << flag.err;
    Outcome listHidden = RunVelkar({"devices", "--no-config"});
    EXPECT_EQ(listHidden.out.find("kept"), std::string::npos) << listHidden.out;
    // The counterpart of the check above: the same folder does list kept without the flag, so its
    // absence there was the flag's doing.
    Outcome listShown = RunVelkar({"devices"});
    EXPECT_NE(listShown.out.find("kept"), std::string::npos) << listShown.out;
    // Set after user has taken the variable away, and undone before user puts it back, since
    // locals end in reverse order. The commands from here on run with the variable set.
    ScopedEnv hidden("VELKAR_NO_CONFIG", "1");
    Outcome byName = RunVelkar({"config", "--device", "tiny"});
    EXPECT_EQ(byName.status, 2);
    EXPECT_EQ(byName.err.rfind("velkar: no device profile named 'tiny'", 0), 0u) << byName.err;
    Outcome shipped = RunVelkar({"config", "--device", "keypad-small"});
    ASSERT_EQ(shipped.status, 0) << shipped.err;
    // The user's keypad-small would show the default 176x220, so 128x160 can only be the shipped
    // one.
    EXPECT_EQ(Shown(shipped.out, "screen"), "128x160 # device keypad-small") << "not the user's";
    // A file named on the command line is read all the same.
    Outcome file = RunVelkar({"config", "--device", dir / "tiny.toml"});
    ASSERT_EQ(file.status, 0) << file.err;
    // Shown as tiny after its file name, but 30 wide, so it is the file that was named and not the
    // kept profile of 20.
    EXPECT_EQ(Shown(file.out, "screen"), "30x220 # device tiny");
    Outcome list = RunVelkar({"devices"});
    EXPECT_EQ(list.out.find("kept"), std::string::npos) << list.out;
    // With the user's settings hidden, the closing line says none instead of giving a path.
    EXPECT_NE(list.out.find("your own: none"), std::string::npos) << list.out;
}

}  // namespace
