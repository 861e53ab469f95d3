// device_file_test.cpp - test side: device profile files and the catalog: the shipped profiles
// (each reads, is named by its file, goes together and asks no more than Mesa gives), a file's
// values and their origins, a base profile, the one-line errors, the user's own profiles.
#include <filesystem>

#include "host/graphics/mesa_limits.h"
#include "host/program/device_catalog.h"
#include "host/program/device_file.h"
#include "host/program/shipped_devices.h"
#include "host/session/keys.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;

// The profile's values in the plan's text form: two profiles are the same when these are.
std::string Values(const host::DeviceProfile& d) {
    // Compares just what DeviceProperties() lists. Origins play no part, so profiles read from
    // different files can come out equal.
    return host::WriteProperties(d, host::DeviceProperties());
}

// Reads text as though it stood in my.toml: errors and origins begin with that file name, and a
// profile that gives no name of its own is called my. A text that names another profile as its
// base needs a resolver passed in; the rest leave it null.
bool Read(const std::string& text, host::LoadedDevice* device, std::string* error,
          const host::DeviceResolver& resolve = nullptr) {
    return host::ReadDeviceText(text, "my.toml", "my", resolve, device, error);
}

// Loads through the catalog with an empty user folder, so a profile kept by whoever runs the tests
// cannot take the place of a shipped one.
TEST(ShippedDevices, EachReadsIsNamedByItsFileAndIsWithinMesa) {
    ASSERT_GE(host::ShippedDeviceFiles().size(), 4u);
    // Gathered over the loop and checked after it, because they describe the set: no one profile
    // can be both touch and large.
    bool touch = false, small = false, large = false;
    for (const host::EmbeddedFile& f : host::ShippedDeviceFiles()) {
        std::string stem = std::filesystem::path(f.path).stem().string();
        host::LoadedDevice d;
        std::string error;
        ASSERT_TRUE(host::LoadDevice(stem, "", &d, &error)) << error;
        EXPECT_EQ(d.profile.name, stem);
        EXPECT_FALSE(d.profile.title.empty());
        EXPECT_EQ(host::CheckDeviceProfile(d.profile), "") << stem;
        // The size comes from screenWidth() and screenHeight(), which swap the sides of a
        // landscape profile, so the limits are held against the screen as it is turned.
        EXPECT_EQ(host::GlLimitsAboveMesa(d.profile.gl, d.profile.screenWidth(),
                                          d.profile.screenHeight(), d.profile.depth),
                  "")
            << stem;
        // Every value is the file's own: a shipped profile says everything it is.
        for (const auto& p : host::DeviceProperties()) {
            // A shipped file may leave landscape out and take the default, false.
            if (p.name == "screen.landscape") continue;
            // For a name without an origin, [] adds an empty string to the map and returns it, so
            // a value the file leaves out fails here.
            EXPECT_NE(d.origins[p.name], "") << stem << " leaves " << p.name << " out";
        }
        // The text velkar devices show prints reads back to the same profile.
        host::LoadedDevice back;
        // No resolver is passed, so the written text has to carry the values itself rather than
        // lean on a base.
        ASSERT_TRUE(
            host::ReadDeviceText(host::WriteDeviceText(d), "shown", stem, nullptr, &back, &error))
            << error << "\n"
            << host::WriteDeviceText(d);
        EXPECT_EQ(Values(back.profile), Values(d.profile)) << stem;
        // A keypad without the 5 key counts as a touch screen. That is why large also asks for
        // Key5: a touch screen 480 wide must not pass for a large keypad.
        touch = touch || !d.profile.hasKey(Key5);
        small = small || d.profile.screenWidth() <= 128;
        large = large || (d.profile.hasKey(Key5) && d.profile.screenWidth() >= 240);
    }
    EXPECT_TRUE(touch && small && large) << "small to large keypads and a touch screen";
}

TEST(DeviceFile, ValuesComeFromTheFileAndTheRestFromTheDefault) {
    host::LoadedDevice d;
    std::string error;
    ASSERT_TRUE(
        Read("title = \"my phone\"\nheap = \"3M\"\nkeypad = [[\"up\", \"\", \"select\"], "
             "[\"soft2\"]]\n[screen]\nwidth = 200\nlandscape = true\n[gl]\n"
             "max_texture_size = 128\nmax_viewport_dims = [400, 300]\n"
             "aliased_line_width_range = [1, 2.5]\n",
             &d, &error))
        << error;
    EXPECT_EQ(d.profile.name, "my") << "named by its file";
    EXPECT_EQ(d.profile.title, "my phone");
    // Sizes count in 1024s: 3M is 3 << 20, or 3145728 bytes.
    EXPECT_EQ(d.profile.heapBytes, 3u << 20);
    // Rows may differ in length, and an empty name becomes 0, a gap that keeps the keys after it
    // in their columns.
    EXPECT_EQ(d.profile.keypad, (host::KeyRows{{KeyUp, 0, KeySelect}, {host::kKeySoft2}}));
    EXPECT_EQ(d.profile.width, 200);
    EXPECT_EQ(d.profile.height, 220) << "the default's";
    // Landscape leaves width and height as they were given and swaps them only in screenWidth()
    // and screenHeight(): 200x220 is played as 220 wide.
    EXPECT_EQ(d.profile.screenWidth(), 220);
    EXPECT_EQ(d.profile.gl.maxTextureSize, 128);
    EXPECT_EQ(d.profile.gl.maxViewportDims, (std::array<int, 2>{400, 300}));
    EXPECT_EQ(d.profile.gl.aliasedLineWidthRange, (std::array<double, 2>{1, 2.5}));
    EXPECT_EQ(d.origins["screen.width"], "my.toml line 5");
    EXPECT_EQ(d.origins["gl.max_viewport_dims"], "my.toml line 9");
    // A default has no entry in the map, and WriteDeviceText marks such a value as default.
    // count() is used because [] would add the missing entry before the text is written.
    EXPECT_EQ(d.origins.count("screen.height"), 0u);
    EXPECT_NE(host::WriteDeviceText(d).find("height = 220  # default\n"), std::string::npos)
        << host::WriteDeviceText(d);
}

TEST(DeviceFile, ABaseGivesWhatTheFileLeavesOut) {
    // Bases are looked up with no user folder, so keypad-large here is the shipped one.
    host::DeviceResolver resolve = [](const std::string& name, host::LoadedDevice* base,
                                      std::string* error) {
        return host::LoadDevice(name, "", base, error);
    };
    host::LoadedDevice d;
    std::string error;
    ASSERT_TRUE(
        Read("base = \"keypad-large\"\ntitle = \"mine\"\nheap = \"1M\"\n", &d, &error, resolve))
        << error;
    // The name is not taken over from the base: it still comes from the file that was read.
    EXPECT_EQ(d.profile.name, "my");
    EXPECT_EQ(d.profile.heapBytes, 1u << 20);
    EXPECT_EQ(d.profile.width, 240);
    EXPECT_EQ(d.profile.gl.stencilBits, 8);
    EXPECT_EQ(d.origins["heap"], "my.toml line 3");
    // A value from the base keeps its origin in the base's own file. The check stops before the
    // line number, so lines may move in the shipped file.
    EXPECT_EQ(d.origins["screen.width"].rfind("keypad-large.toml (shipped) line ", 0), 0u)
        << d.origins["screen.width"];
    EXPECT_FALSE(Read("base = \"keypad-huge\"\ntitle = \"mine\"\n", &d, &error, resolve));
    EXPECT_EQ(error.rfind("velkar: my.toml line 1: no device profile named 'keypad-huge' (the "
                          "profiles: default, ",
                          0),
              0u)
        << error;
}

// One refused text and the complete message for it. The messages hold line numbers, so adding or
// removing a line in a text changes what is expected.
struct BadFile {
    const char* text;
    const char* error;
};

class DeviceFileRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(DeviceFileRefuses, WithOneLineNamingTheFileLineAndWhatWasExpected) {
    host::LoadedDevice d;
    std::string error;
    EXPECT_FALSE(Read(GetParam().text, &d, &error));
    // Compared whole, so a changed word, a wrong line or a newline at the end fails.
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DeviceFileRefuses,
    ::testing::Values(
        BadFile{"title = \"t\"\n[screen]\nwidht = 3\n",
                "velkar: my.toml line 3: unknown key 'screen.widht' (velkar devices show default "
                "lists a profile's keys)"},
        BadFile{"title = \"t\"\n[screen]\nwidth = \"wide\"\n",
                "velkar: my.toml line 3: screen.width needs a whole number"},
        BadFile{"title = \"t\"\n[screen]\nwidth = 5000\n",
                "velkar: my.toml line 3: screen.width needs a whole number from 1 to 4096, not "
                "5000"},
        BadFile{"title = \"t\"\n[screen]\ndepth = 24\n",
                "velkar: my.toml line 3: screen.depth needs a whole number 16 or 32, not 24"},
        BadFile{"title = \"t\"\nheap = \"lots\"\n",
                "velkar: my.toml line 2: heap needs a size (bytes, or with K, M or G) from 1 to "
                "64G, not lots"},
        BadFile{"title = \"t\"\nheap = 1.5\n",
                "velkar: my.toml line 2: heap needs a size (a number of bytes, or a string such "
                "as \"2M\")"},
        BadFile{"title = 7\n", "velkar: my.toml line 1: title needs a string"},
        BadFile{"title = \"t\"\n[screen]\nlandscape = \"yes\"\n",
                "velkar: my.toml line 3: screen.landscape needs true or false"},
        BadFile{"title = \"t\"\n[gl]\nmax_viewport_dims = [1024]\n",
                "velkar: my.toml line 3: gl.max_viewport_dims needs two numbers ([A, B])"},
        BadFile{"title = \"t\"\n[gl]\nmax_viewport_dims = [1024, 1.5]\n",
                "velkar: my.toml line 3: gl.max_viewport_dims needs two whole numbers from 1 to "
                "16384, not 1024 1.5"},
        BadFile{"title = \"t\"\n[gl]\nsmooth_line_width_range = [2, 1]\n",
                "velkar: my.toml line 3: gl.smooth_line_width_range needs a range of two numbers, "
                "least first, from 0 to 1024, not 2 1"},
        BadFile{"title = \"t\"\n[gl]\nmax_lights = 9\n",
                "velkar: my.toml line 3: gl.max_lights needs a whole number from 1 to 8, not 9"},
        BadFile{"title = \"t\"\nkeypad = [[\"1\", \"fly\"]]\n",
                "velkar: my.toml line 2: keypad needs rows of key names split by /, not 1 fly"},
        BadFile{"title = \"t\"\nkeypad = [[\"1\"], [\"2\", \"1\"]]\n",
                "velkar: my.toml line 2: keypad needs rows of key names split by /, not 1 / 2 1"},
        BadFile{"title = \"t\"\nkeypad = [\"1\", \"2\"]\n",
                "velkar: my.toml line 2: keypad needs rows of key names ([[\"1\", \"2\"], [\"\", "
                "\"3\"]])"},
        BadFile{"title = \"t\"\nkeypad = [[\"up down\"]]\n",
                "velkar: my.toml line 2: keypad needs rows of key names ([[\"1\", \"2\"], [\"\", "
                "\"3\"]])"},
        BadFile{"title = \"t\"\n[sound]\nvolume = 3\n",
                "velkar: my.toml line 3: unknown key 'sound.volume' (velkar devices show default "
                "lists a profile's keys)"},
        BadFile{"title = \"t\"\n[gl.more]\nx = 1\n",
                "velkar: my.toml line 2: unknown table 'gl.more' (a profile's tables: screen, "
                "timer, menu, gl)"},
        BadFile{
            "title = \"t\"\n[screen]\nwidth = 3\nwidth = 4\n",
            "velkar: my.toml line 4: Error while parsing key-value pair: cannot redefine existing "
            "integer 'width'"},
        BadFile{"name = \"mine\"\n", "velkar: my.toml: a profile needs a title (title = \"...\")"},
        BadFile{"title = \"t\"\nname = \"my phone\"\n",
                "velkar: my.toml: a profile's name is one word without '/', not 'my phone'"},
        BadFile{"title = \"t\"\n[screen]\ndepth = 32\n",
                "velkar: my.toml: gl.red_bits, gl.green_bits and gl.blue_bits are 5, 6 and 5, "
                "but a 32-bit screen has 8, 8 and 8"},
        BadFile{"title = \"t\"\n[screen]\nwidth = 2000\n",
                "velkar: my.toml: gl.max_viewport_dims 1024x1024 does not cover the screen, "
                "2000x220"},
        BadFile{"title = \"t\"\nbase = 3\n",
                "velkar: my.toml line 2: base needs a string: a "
                "profile's name"}),
    [](const ::testing::TestParamInfo<BadFile>& tested) {
        // GoogleTest wants unique names of letters, digits and underscores, which the texts are
        // not, so the index serves. A case put in the middle renumbers those after it.
        return "file" + std::to_string(tested.index);
    });

// The folder holds two good profiles, three that must be refused with a message, and a text file
// that must be passed over in silence. The refused ones must not keep the good ones from being
// listed.
TEST(DeviceCatalog, TheUsersProfilesAreListedAndFoundAndHideShippedOnes) {
    TempDir dir;
    WriteFile(dir / "my-phone.toml",
              "base = \"keypad-small\"\ntitle = \"my phone\"\nheap = \"1M\"\n");
    WriteFile(dir / "keypad-large.toml", "title = \"my large one\"\n");
    WriteFile(dir / "broken.toml", "title = \"t\"\n[screen]\nwidth = 0\n");
    WriteFile(dir / "misnamed.toml", "name = \"other\"\ntitle = \"t\"\n");
    WriteFile(dir / "default.toml", "title = \"mine\"\n");
    WriteFile(dir / "notes.txt", "not a profile\n");
    std::vector<std::string> errors;
    std::vector<host::DeviceListing> all = host::ListDevices(dir.path(), &errors);
    std::vector<std::string> names;
    for (const auto& d : all) names.push_back(d.name);
    // Sorted by name, with keypad-large once although it is both shipped and the user's. The
    // indexes below rely on this order: 1 is keypad-large and 4 is my-phone.
    EXPECT_EQ(names, (std::vector<std::string>{"default", "keypad-large", "keypad-medium",
                                               "keypad-small", "my-phone", "touch-large"}));
    EXPECT_EQ(all[0].from, "built in");
    EXPECT_EQ(all[1].from, dir / "keypad-large.toml");
    EXPECT_TRUE(all[1].hidesShipped);
    EXPECT_EQ(all[1].title, "my large one");
    EXPECT_EQ(all[2].from, "shipped");
    EXPECT_EQ(all[4].screen, "128x160x16") << "from its base";
    // Fatal, since the three lines below index the list. The errors come in the order of the file
    // names: broken, default, misnamed.
    ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "velkar: " + dir / "broken.toml" +
                             " line 3: screen.width needs a whole number from 1 to 4096, not 0");
    // No line is given because the file name is at fault, not its content: the built-in handset
    // cannot be replaced by a user's file.
    EXPECT_EQ(errors[1], "velkar: " + dir / "default.toml" +
                             ": 'default' is the built-in handset's name; give this profile "
                             "another");
    EXPECT_EQ(errors[2], "velkar: " + dir / "misnamed.toml" +
                             ": its name is 'other', but its file is called misnamed.toml");

    host::LoadedDevice d;
    std::string error;
    ASSERT_TRUE(host::LoadDevice("my-phone", dir.path(), &d, &error)) << error;
    EXPECT_EQ(d.profile.heapBytes, 1u << 20);
    // The user's folder goes before the shipped profiles when both have the name.
    ASSERT_TRUE(host::LoadDevice("keypad-large", dir.path(), &d, &error)) << error;
    EXPECT_EQ(d.profile.title, "my large one");
    // Without the user's folder (--no-config): the shipped one, and no user profile.
    ASSERT_TRUE(host::LoadDevice("keypad-large", "", &d, &error)) << error;
    EXPECT_NE(d.profile.title, "my large one");
    EXPECT_FALSE(host::LoadDevice("my-phone", "", &d, &error));
    // A file is read wherever it is, the user's folder or not.
    ASSERT_TRUE(host::LoadDevice(dir / "my-phone.toml", "", &d, &error)) << error;
    EXPECT_EQ(d.profile.name, "my-phone");
    // The folder's default.toml, titled mine, must be ignored here as it is in the list.
    ASSERT_TRUE(host::LoadDevice("default", dir.path(), &d, &error)) << error;
    EXPECT_EQ(Values(d.profile), Values(host::DeviceProfile())) << "the built-in one";
}

// Following a to b and back to a would never finish unless the loader notices a profile it is
// already reading.
TEST(DeviceCatalog, BasesThatGoRoundInACircleEnd) {
    TempDir dir;
    WriteFile(dir / "a.toml", "base = \"b\"\ntitle = \"a\"\n");
    WriteFile(dir / "b.toml", "base = \"a\"\ntitle = \"b\"\n");
    host::LoadedDevice d;
    std::string error;
    EXPECT_FALSE(host::LoadDevice("a", dir.path(), &d, &error));
    EXPECT_NE(error.find("its bases go round in a circle"), std::string::npos) << error;
    // The error passes through more than one file on its way out and must still be a single line.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 0) << error;
}

// A slash anywhere or a .toml ending makes it a file. A dot alone does not, so my.phone is a name,
// and neither does the bare word toml.
TEST(DeviceCatalog, NamesAndFilesAreToldApart) {
    for (const char* file : {"./x", "devices/x", "x.toml", "/abs/x"})
        EXPECT_TRUE(host::NamesDeviceFile(file)) << file;
    for (const char* name : {"keypad-large", "x", "toml", "my.phone"})
        EXPECT_FALSE(host::NamesDeviceFile(name)) << name;
}

}  // namespace
