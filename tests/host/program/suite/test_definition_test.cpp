// test_definition_test.cpp - test side: velkar test's definition files: what a good one gives
// (one test, a suite whose tests override the file's keys, devices, masks, paths beside the file)
// and the one-line error, naming the file, line and field, for each kind of bad one.
#include "host/program/suite/test_definition.h"
#include "test_files.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;

// The test's name is the file name with .test.toml taken off, so cube.test.toml gives cube for
// both name and suite when there is no [[test]] table. The other checks show each key reaching its
// own field with its own type, and the paths being resolved against the definition's folder.
TEST(TestDefinition, OneTestNamedAfterItsFile) {
    TempDir dir;
    // The script has to exist and hold valid commands before the definition is read: a missing
    // script and a bad script line are both reading errors, as the bad cases further down show.
    WriteFile(dir / "x.script", "frames 2\nshot a.png\n");
    WriteFile(dir / "cube.test.toml",
              "app = \"velkar_02\"\nscreen = \"48x60\"\ndepth = 32\nscript = \"x.script\"\n"
              "tolerance = 3\nframes = 9\nstrict = false\ntimeout = 2.5\n"
              "masks = [{ x = 1, y = 2, width = 3, height = 4 }, { x = 0, y = 0, width = 1, "
              "height = 1, picture = \"a.png\" }]\n");
    std::vector<host::TestDefinition> tests;
    std::string error;
    // An ASSERT, not an EXPECT, because everything below indexes tests[0]. The same goes for the
    // size check that follows.
    ASSERT_TRUE(host::ReadTestDefinitions(dir / "cube.test.toml", &tests, &error)) << error;
    ASSERT_EQ(tests.size(), 1u);
    const host::TestDefinition& t = tests[0];
    EXPECT_EQ(t.name, "cube");
    EXPECT_EQ(t.suite, "cube");
    EXPECT_EQ(t.app, "velkar_02");
    EXPECT_EQ(t.screen, "48x60");
    EXPECT_EQ(t.depth, 32);
    // The file says just x.script, and the reader joins it to the folder of the definition, so a
    // suite can be run from another working directory.
    EXPECT_EQ(t.script, dir / "x.script");
    EXPECT_EQ(t.expect, dir / "cube");  // beside the definition, named after the test
    EXPECT_EQ(t.tolerance, 3);
    EXPECT_EQ(t.frames, 9u);
    EXPECT_FALSE(t.strict);
    EXPECT_DOUBLE_EQ(t.timeoutSeconds, 2.5);
    ASSERT_EQ(t.masks.size(), 2u);
    EXPECT_EQ(t.masks[0].x, 1);
    EXPECT_EQ(t.masks[0].height, 4);
    // A mask without a picture key is still valid and leaves the field empty, while leaving out a
    // side such as height is an error.
    EXPECT_EQ(t.masks[0].picture, "");
    EXPECT_EQ(t.masks[1].picture, "a.png");
    // No device key leaves the list empty instead of filling in a default here. ExpandRuns is what
    // later turns an empty list into one run labelled default.
    EXPECT_TRUE(t.devices.empty());
}

// Keys above the first [[test]] are defaults for the tests below. Test one sets nothing but its
// name and so inherits app, keys and devices; test two replaces app and devices and adds expect
// and xfail of its own.
TEST(TestDefinition, ASuiteOverridesTheFilesKeys) {
    TempDir dir;
    WriteFile(dir / "phone.toml", "name = \"phone\"\ntitle = \"a phone\"\n");
    WriteFile(dir / "s.test.toml",
              "app = \"velkar_01\"\nkeys = \"frames 1; shot a.png\"\ndevices = [\"keypad-small\", "
              "\"phone.toml\"]\n\n[[test]]\nname = \"one\"\n\n[[test]]\nname = \"two\"\n"
              "app = \"velkar_03\"\nexpect = \"pictures/two\"\nxfail = \"turns too far\"\n"
              "device = \"keypad-large\"\n");
    std::vector<host::TestDefinition> tests;
    std::string error;
    ASSERT_TRUE(host::ReadTestDefinitions(dir / "s.test.toml", &tests, &error)) << error;
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].name, "one");
    EXPECT_EQ(tests[0].line, 5);
    EXPECT_EQ(tests[0].app, "velkar_01");
    EXPECT_EQ(tests[0].keys, "frames 1; shot a.png");
    ASSERT_EQ(tests[0].devices.size(), 2u);
    // A plain profile name is passed on unchanged as the option, while an entry ending in .toml
    // becomes a path beside the definition and takes a short label in place of the path.
    EXPECT_EQ(tests[0].devices[0].option, "keypad-small");
    EXPECT_EQ(tests[0].devices[0].label, "keypad-small");
    EXPECT_EQ(tests[0].devices[1].option, dir / "phone.toml");
    EXPECT_EQ(tests[0].devices[1].label, "phone");
    EXPECT_EQ(tests[1].name, "two");
    EXPECT_EQ(tests[1].app, "velkar_03");
    EXPECT_EQ(tests[1].expect, dir / "pictures/two");
    EXPECT_EQ(tests[1].xfail, "turns too far");
    // A device in a test replaces the file's devices list and does not add to it: two inherited
    // entries become one. The two keys clash only when both stand at the same level, which is one
    // of the bad cases below.
    ASSERT_EQ(tests[1].devices.size(), 1u);
    EXPECT_EQ(tests[1].devices[0].label, "keypad-large");
    for (const host::TestDefinition& t : tests) EXPECT_EQ(t.suite, "s");
}

// One row of the table of bad definitions. The text goes to t.test.toml, so a message that names
// the test calls it t.
struct BadCase {
    const char* what;
    const char* text;  // the definition file's text (x.script, bad.script, bad.toml beside it)
    int line;          // the line the error names
    const char* says;  // part of the error after "line N: "
};

// Has no state of its own; it exists so that each row of the table runs as a separate test and one
// failing row does not stop the others.
class BadDefinitionTest : public ::testing::TestWithParam<BadCase> {};

// The message is checked in three steps: it must start with the program, path and line, contain
// the row's own words, and hold no newline. The wording outside that fragment can change without
// breaking a row.
TEST_P(BadDefinitionTest, OneLineNamingFileLineAndField) {
    const BadCase& c = GetParam();
    TempDir dir;
    WriteFile(dir / "x.script", "frames 1\n");
    // The first line is a good command and the second is not, so the reader has to check the
    // script line by line to refuse it.
    WriteFile(dir / "bad.script", "frames 1\nfly away\n");
    WriteFile(dir / "bad.toml", "title = \"t\"\n[screen]\nwidth = \"wide\"\n");
    WriteFile(dir / "t.test.toml", c.text);
    std::vector<host::TestDefinition> tests;
    std::string error;
    EXPECT_FALSE(host::ReadTestDefinitions(dir / "t.test.toml", &tests, &error)) << c.what;
    // The / binds tighter than +, so the path is joined first and the text is added around it.
    std::string head = "velkar: " + dir / "t.test.toml" + " line " + std::to_string(c.line) + ": ";
    // rfind with position 0 can match only at the start of the string, which makes this a test for
    // a prefix.
    EXPECT_EQ(error.rfind(head, 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDefinitionTest,
    ::testing::Values(
        BadCase{"not TOML", "app = \"a\"\nscreen = \n", 2, ""},
        BadCase{"no app", "screen = \"48x60\"\n", 1, "app: the test t names no app"},
        BadCase{"an unknown field", "app = \"a\"\ntolerence = 3\n", 2,
                "unknown field 'tolerence' (expected name, app,"},
        BadCase{"a number as a string", "app = \"a\"\nframes = \"ten\"\n", 2,
                "frames must be a whole number"},
        BadCase{"no frames", "app = \"a\"\nframes = 0\n", 2, "frames needs a count of 1 or more"},
        BadCase{"a bad screen", "app = \"a\"\nscreen = \"huge\"\n", 2, "screen needs WxH"},
        BadCase{"a bad depth", "app = \"a\"\n\ndepth = 24\n", 3, "depth must be 16 or 32"},
        BadCase{"a tolerance past 255", "app = \"a\"\ntolerance = 300\n", 2,
                "tolerance must be 0 to 255"},
        BadCase{"a bad key", "app = \"a\"\nkeys = \"tap enter\"\n", 2, "unknown key 'enter'"},
        BadCase{"a missing script", "app = \"a\"\nscript = \"none.script\"\n", 2,
                "script: cannot read the script"},
        BadCase{"a bad script line", "app = \"a\"\nscript = \"bad.script\"\n", 2, "line 2"},
        BadCase{"a mask without a side", "app = \"a\"\nmasks = [{ x = 1, y = 1, width = 2 }]\n", 2,
                "masks: a mask needs height"},
        BadCase{"a mask of no width",
                "app = \"a\"\nmasks = [{ x = 1, y = 1, width = 0, height = 2 }]\n", 2,
                "masks.width must be 1 to 4096"},
        BadCase{"a mask's unknown field",
                "app = \"a\"\nmasks = [{ x = 1, y = 1, w = 2, height = 2 }]\n", 2,
                "masks: unknown field 'w'"},
        BadCase{"masks not a list", "app = \"a\"\nmasks = 3\n", 2, "masks must be a list"},
        BadCase{"an empty xfail", "app = \"a\"\nxfail = \"\"\n", 2, "xfail must say why"},
        BadCase{"xfail and skip", "app = \"a\"\nxfail = \"x\"\nskip = \"y\"\n", 1,
                "xfail and skip"},
        BadCase{"a missing profile file", "app = \"a\"\ndevices = [\"none.toml\"]\n", 2,
                "devices: no profile file"},
        BadCase{"a device named twice", "app = \"a\"\ndevices = [\"keypad-small\", \"keypad-small\"]\n",
                2, "devices: keypad-small is named twice"},
        BadCase{"a device that is not there", "app = \"a\"\ndevices = [\"keypad-tiny\"]\n", 2,
                "devices: no device profile named 'keypad-tiny'"},
        BadCase{"a profile file that does not read", "app = \"a\"\n\ndevice = \"bad.toml\"\n", 3,
                "bad.toml line 3: screen.width needs a whole number"},
        BadCase{"device and devices", "app = \"a\"\ndevice = \"keypad-small\"\ndevices = [\"keypad-large\"]\n", 1,
                "device and devices"},
        BadCase{"a device name with blanks", "app = \"a\"\ndevice = \"big phone\"\n", 2,
                "neither a profile name nor a .toml file"},
        BadCase{"a timeout of no time", "app = \"a\"\ntimeout = 0\n", 2,
                "timeout must be a number of seconds"},
        BadCase{"strict as a word", "app = \"a\"\nstrict = \"yes\"\n", 2,
                "strict must be true or false"},
        BadCase{"a name with a slash", "app = \"a\"\nname = \"a/b\"\n", 2, "name must be a word"},
        BadCase{"a suite test without a name", "app = \"a\"\n[[test]]\nkeys = \"frames 1\"\n", 2,
                "name: every [[test]] needs a name"},
        BadCase{"a suite with a file name", "name = \"n\"\napp = \"a\"\n[[test]]\nname = \"x\"\n",
                1, "a suite's tests are named in their [[test]] tables"},
        BadCase{"a bad field in the second test",
                "app = \"a\"\n[[test]]\nname = \"x\"\n[[test]]\nname = \"y\"\nframes = -1\n", 6,
                "frames needs a count"},
        BadCase{"test not a table", "app = \"a\"\ntest = 3\n", 2, "[[test]] tables"}));

// Searching a folder goes down into its subfolders and takes files ending in .test.toml. The tree
// holds two that must be found and three files that must be passed over, each for a different
// reason.
TEST(TestDefinition, NamesAreUniqueAcrossFilesAndFoldersAreSearched) {
    TempDir dir;
    std::filesystem::create_directories(dir / "a/deeper");
    std::filesystem::create_directories(dir / ".hidden");
    std::filesystem::create_directories(dir / "build");
    // This file marks the folder as a CMake build tree, and the definition written into it below
    // must stay out of the result.
    WriteFile(dir / "build/CMakeCache.txt", "");
    WriteFile(dir / "a/one.test.toml", "app = \"x\"\n");
    WriteFile(dir / "a/deeper/two.test.toml", "app = \"x\"\n");
    // Lacks the .test.toml ending, so the folder search skips it. Its content would not be a good
    // definition either, which shows that finding files does not read them.
    WriteFile(dir / "a/profile.toml", "not = \"a definition\"\n");
    WriteFile(dir / ".hidden/three.test.toml", "app = \"x\"\n");
    WriteFile(dir / "build/four.test.toml", "app = \"x\"\n");
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(host::FindDefinitionFiles({dir.path()}, &files, &error)) << error;
    // The vectors are compared in order, so the result must come out sorted by path: a/deeper/two
    // comes before a/one.
    EXPECT_EQ(files,
              (std::vector<std::string>{dir / "a/deeper/two.test.toml", dir / "a/one.test.toml"}));
    // A file named on its own is taken whatever its name.
    files.clear();
    ASSERT_TRUE(host::FindDefinitionFiles({dir / "a/profile.toml"}, &files, &error));
    EXPECT_EQ(files, std::vector<std::string>{dir / "a/profile.toml"});
    EXPECT_FALSE(host::FindDefinitionFiles({dir / "nothing"}, &files, &error));
    EXPECT_EQ(error, "velkar: no test definition or folder " + dir / "nothing");

    // Clashes with a/one.test.toml, whose test is called one after its file, although the two
    // files lie in different folders.
    WriteFile(dir / "a/deeper/dup.test.toml", "app = \"x\"\n[[test]]\nname = \"one\"\n");
    std::vector<host::TestDefinition> tests;
    EXPECT_FALSE(host::LoadTestDefinitions({dir / "a"}, &tests, &error));
    EXPECT_EQ(error, "velkar: " + dir / "a/one.test.toml" + " line 1: name: one is already the " +
                         "name of a test in " + dir / "a/deeper/dup.test.toml" + " line 2");
}

}  // namespace
