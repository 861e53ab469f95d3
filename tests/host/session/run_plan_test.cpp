// run_plan_test.cpp - test side: the run plan and the device profile as plain data: their
// property tables, the text form written and read back, and the reader's refusals.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/session/device_profile.h"
#include "host/session/keys.h"
#include "host/session/run_plan.h"

namespace {

using host::RunPlan;

// A plan with every property away from its default, texts that need escaping among them.
RunPlan Unusual() {
    RunPlan p;
    p.app.name = "velkar_02";
    p.app.title = "Cube \"textured\" \xC3\xA9t\xC3\xA9";  // quotes and UTF-8
    p.app.dir = "/tmp/apps/velkar_02";
    p.app.modulePath = "/tmp/apps/velkar_02/velkar_02.so";
    p.app.classId = 0x0101FFFE;
    p.device.name = "small keypad";
    p.device.title = "a handset\twith a tab";
    p.device.width = 128;
    p.device.height = 160;
    p.device.depth = 32;
    // Turns the screen: 128x160 is seen by programs as 160x128, which the round trip test checks.
    p.device.landscape = true;
    p.device.heapBytes = 8u << 20;
    p.device.refreshHz = 50;
    p.device.timerTickMs = 10;
    p.device.menuTitlePixels = 11;
    p.device.menuItemPixels = 10;
    // Two rows of different lengths. The 0 is a gap, written as "-", and 0xE0F0 is a code without
    // a name, written as a hex number: "select - clr / 1 0xE0F0".
    p.device.keypad = {{KeySelect, 0, KeyClr}, {Key1, 0xE0F0}};
    p.device.gl.maxTextureSize = 256;
    p.device.gl.maxTextureUnits = 1;
    p.device.gl.maxLights = 4;
    p.device.gl.maxClipPlanes = 0;
    p.device.gl.maxModelviewStackDepth = 8;
    p.device.gl.maxProjectionStackDepth = 3;
    p.device.gl.maxTextureStackDepth = 4;
    p.device.gl.maxViewportDims = {320, 240};
    p.device.gl.aliasedPointSizeRange = {0.5, 16};
    // Fractions such as 2.25, 0.5 and 0.25 are exact in binary, so the tests can compare them with
    // plain equality after the trip through text.
    p.device.gl.aliasedLineWidthRange = {1, 2.25};
    p.device.gl.smoothPointSizeRange = {1, 4};
    p.device.gl.smoothLineWidthRange = {0.5, 3};
    p.device.gl.subpixelBits = 8;
    p.device.gl.redBits = 8;
    p.device.gl.greenBits = 8;
    p.device.gl.blueBits = 8;
    p.device.gl.alphaBits = 8;
    p.device.gl.depthBits = 24;
    p.device.gl.stencilBits = 8;
    p.device.gl.extensions = "GL_OES_fixed_point";
    p.clock = host::RunClock::Paced;
    p.speed = 0.25;
    p.maxFrames = 77;
    p.maxMs = 12345;
    p.scriptSource = "keys.txt";
    // Holds a "#", a carriage return and newlines. Inside quotes the "#" must not start a comment,
    // and the line ends must be escaped or the value would break over several lines of the plan.
    p.scriptText = "frames 2\ntap up # a comment\r\nshot a.png\n";
    p.keys = "tap 1; wait 5";
    p.replayInput = "wait 10\npress up\n";
    p.replayPaused = true;
    p.snapshotFrame = 412;
    p.snapshotFile = "snap shot.txt";
    p.outDir = "shots dir";
    p.shotEvery = 3;
    p.scale = 4;
    p.logFile = "log \\ file";
    p.eventTrace = "-";
    p.glTrace = "gl.txt";
    p.glTraceNames = "names.txt";
    p.dumpTextures = "textures";
    p.recordFile = "rec.txt";
    p.captureFile = "run.webp";
    p.captureEvery = 2;
    p.captureFormat = "webp";
    p.fpsCap = 30;
    p.keypad = true;
    // One binding to a key with a name and one to a bare code, so both spellings of a handset key
    // are written and read. The control byte in the second origin needs a hex escape.
    p.keyBindings = {{"W", KeyUp, "config.toml line 3: keys.up"},
                     {"Keypad 8", 0xE0FF, std::string("odd \x01 origin")}};
    p.renderThreads = 3;
    p.strict = true;
    p.expect.dir = "golden";
    p.expect.tolerance = 2;
    p.expect.update = true;
    p.expect.junitFile = "junit.xml";
    p.commandLine = "velkar run velkar_02 --keys 'tap 1'";
    return p;
}

TEST(RunPlanText, EveryPropertyOfAnUnusualPlanComesBackAsWritten) {
    const RunPlan plan = Unusual();
    // The sample covers the table: a property added later needs a value here.
    for (const auto& p : host::RunPlanProperties()) {
        // A property writes a list of values, one for each line it takes in the plan: a plain
        // property gives one, a list property one for each element.
        std::vector<std::string> values = p.write(plan);
        std::string written;
        for (const std::string& v : values) written += v + "\n";
        // A plain property at its default would write its default text, and an empty list would
        // write nothing. Either one means the sample does not exercise that row, and a reader that
        // dropped it would go unnoticed.
        EXPECT_NE(written, p.list ? "" : p.defaultText + "\n")
            << p.name << " keeps its default in the sample";
    }
    std::string text = host::WriteRunPlan(plan);
    RunPlan back;
    std::string error;
    ASSERT_TRUE(host::ReadRunPlan(text, "plan", &back, &error)) << error << "\n" << text;
    // Comparing the two texts covers every row of the table at once, but a mistake made alike in
    // writing and reading would cancel out. The checks on single values below are there for that.
    EXPECT_EQ(host::WriteRunPlan(back), text);
    // And the values themselves, not only their text.
    EXPECT_EQ(back.app.title, plan.app.title);
    EXPECT_EQ(back.app.classId, 0x0101FFFEu);
    EXPECT_EQ(back.device.screenWidth(), 160);
    EXPECT_EQ(back.device.screenHeight(), 128);
    EXPECT_EQ(back.device.heapBytes, 8u << 20);
    EXPECT_EQ(back.device.keypad, plan.device.keypad);
    EXPECT_EQ(back.device.gl.maxViewportDims, plan.device.gl.maxViewportDims);
    EXPECT_EQ(back.device.gl.aliasedLineWidthRange, plan.device.gl.aliasedLineWidthRange);
    EXPECT_EQ(back.clock, host::RunClock::Paced);
    EXPECT_EQ(back.speed, 0.25);
    EXPECT_EQ(back.scriptText, plan.scriptText);
    EXPECT_EQ(back.logFile, "log \\ file");
    ASSERT_EQ(back.keyBindings.size(), 2u);
    EXPECT_EQ(back.keyBindings[1].keyboardKey, "Keypad 8");
    EXPECT_EQ(back.keyBindings[1].handsetKey, 0xE0FF);
    EXPECT_EQ(back.keyBindings[1].origin, plan.keyBindings[1].origin);
    EXPECT_EQ(back.renderThreads, 3);
    EXPECT_TRUE(back.expect.update);
}

TEST(RunPlanText, IsOneReadableLineAProperty) {
    std::string text = host::WriteRunPlan(Unusual());
    // Each expected piece ends in a newline, so the value must end there too: "device.screen.width
    // = 1280" would not match the first one.
    for (const std::string& line : {
             std::string("device.screen.width = 128\n"),
             std::string("device.screen.landscape = true\n"),
             std::string("device.heap = 8M\n"),
             std::string("device.keypad = select - clr / 1 0xE0F0\n"),
             std::string("device.gl.max_viewport_dims = 320 240\n"),
             std::string("device.gl.aliased_line_width_range = 1 2.25\n"),
             std::string("device.gl.extensions = \"GL_OES_fixed_point\"\n"),
             std::string("app.class = 0x0101FFFE\n"),
             std::string("clock = paced\n"),
             std::string("script.text = \"frames 2\\ntap up # a comment\\r\\nshot a.png\\n\"\n"),
             std::string("window.key = up \"W\" \"config.toml line 3: keys.up\"\n"),
             std::string("window.key = 0xE0FF \"Keypad 8\" \"odd \\x01 origin\"\n"),
             std::string("render.threads = 3\n"),
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "---\n" << text;
    // The title line must come first. It starts with "#", so the reader skips it as a comment.
    EXPECT_EQ(text.rfind("# velkar run plan\n", 0), 0u);
}

TEST(RunPlanText, WhatTheTextLeavesOutKeepsItsDefault) {
    RunPlan back;
    std::string error;
    // A comment, an empty line, and a property with spaces before and after it: the first two are
    // skipped and the spaces are trimmed.
    ASSERT_TRUE(host::ReadRunPlan("# only one\n\n  limits.frames = 9  \n", "plan", &back, &error))
        << error;
    EXPECT_EQ(back.maxFrames, 9u);
    // A fresh plan with the same one change. Comparing the written texts checks that every other
    // property kept its default.
    RunPlan expected;
    expected.maxFrames = 9;
    EXPECT_EQ(host::WriteRunPlan(back), host::WriteRunPlan(expected));
    // The default handset is today's: 176x220, 16 bits, upright, a 256M heap.
    EXPECT_EQ(back.device.screenWidth(), 176);
    EXPECT_EQ(back.device.screenHeight(), 220);
    EXPECT_EQ(back.device.depth, 16);
    EXPECT_EQ(back.device.heapBytes, 256u << 20);
    EXPECT_EQ(back.device.timerTickMs, 1);
    EXPECT_EQ(back.device.refreshHz, 0);
    EXPECT_EQ(back.clock, host::RunClock::Virtual);
}

TEST(DeviceProfileText, AKeypadWithoutKeysIsWrittenAndReadBackAsNone) {
    RunPlan plan;
    // An empty keypad needs a word of its own, "none", because the reader refuses a line with
    // nothing after the equals sign.
    plan.device.keypad.clear();
    std::string text = host::WriteRunPlan(plan);
    EXPECT_NE(text.find("device.keypad = none\n"), std::string::npos) << text;
    RunPlan back;
    std::string error;
    ASSERT_TRUE(host::ReadRunPlan(text, "plan", &back, &error)) << error;
    EXPECT_TRUE(back.device.keypad.empty());
    // A key with a name is missing once it is not in the rows, while a code without a name counts
    // as present whatever the rows hold.
    EXPECT_FALSE(back.device.hasKey(KeySelect));
    EXPECT_TRUE(back.device.hasKey(0xE0F0)) << "a code without a name is no key of a keypad";
}

TEST(DeviceProfile, TheDefaultKeypadHasEveryNamedKeyAndItsValuesGoTogether) {
    host::DeviceProfile device;
    // Walks the codes 0xE000 to 0xE0FF and asks only about those with a name, so a newly named key
    // in this range must also be added to the default keypad.
    for (uint16_t code = 0xE000; code < 0xE100; ++code) {
        if (host::KeyHasName(code)) {
            EXPECT_TRUE(device.hasKey(code)) << host::KeyName(code);
        }
    }
    // An empty text means that no mismatch was found.
    EXPECT_EQ(host::CheckDeviceProfile(device), "");
    host::DeviceProfile fitted = device;
    host::FitDeviceProfile(&fitted);
    // Compared through the property table, so a change to any property of the profile shows up
    // here.
    EXPECT_EQ(host::WriteProperties(fitted, host::DeviceProperties()),
              host::WriteProperties(device, host::DeviceProperties()))
        << "fitting a profile whose values go together changes nothing";
}

// A change that sets one part of a default profile at odds with another, and the exact message for
// it. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct Mismatch {
    const char* name;
    std::function<void(host::DeviceProfile&)> change;
    const char* error;
};

class DeviceProfileMismatch : public ::testing::TestWithParam<Mismatch> {};

// Checks, fits and checks again, which ties the two functions together: whatever
// CheckDeviceProfile complains about in these cases, FitDeviceProfile must be able to put right in
// one call.
TEST_P(DeviceProfileMismatch, IsNamedAndFittedAway) {
    host::DeviceProfile device;
    GetParam().change(device);
    EXPECT_EQ(host::CheckDeviceProfile(device), GetParam().error);
    host::FitDeviceProfile(&device);
    EXPECT_EQ(host::CheckDeviceProfile(device), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceProfileMismatch,
    ::testing::Values(
        Mismatch{"deeper_screen", [](host::DeviceProfile& d) { d.depth = 32; },
                 "gl.red_bits, gl.green_bits and gl.blue_bits are 5, 6 and 5, but a 32-bit "
                 "screen has 8, 8 and 8"},
        Mismatch{"deep_buffer",
                 [](host::DeviceProfile& d) { d.gl.depthBits = 24; },
                 "gl.depth_bits is 24, but a 16-bit screen gets a 16-bit depth buffer"},
        Mismatch{"large_screen",
                 [](host::DeviceProfile& d) {
                     // Only the height is too large: 480 fits within 1024 and 1200 does not. One
                     // side is enough for the mismatch.
                     d.width = 480;
                     d.height = 1200;
                 },
                 "gl.max_viewport_dims 1024x1024 does not cover the screen, 480x1200"},
        Mismatch{"turned_screen",
                 [](host::DeviceProfile& d) {
                     // Upright, a 240x320 screen would just fit these limits. Turned, it is
                     // 320x240 and its width of 320 exceeds 240, so the check must use the turned
                     // size, as the message does.
                     d.gl.maxViewportDims = {240, 320};
                     d.width = 240;
                     d.height = 320;
                     d.landscape = true;
                 },
                 "gl.max_viewport_dims 240x320 does not cover the screen, 320x240"}),
    [](const ::testing::TestParamInfo<Mismatch>& tested) { return std::string(tested.param.name); });

TEST(RunPlanText, ListLinesAddUpInOrderAndReplaceTheList) {
    RunPlan plan;
    // A binding that must be gone afterwards: the first window.key line of a text starts the list
    // anew, and later ones add to it. The speed line between the two must not start it over, so S
    // and Keypad 5 both remain.
    plan.keyBindings = {{"Q", KeyClr, "before"}};
    std::string error;
    ASSERT_TRUE(
        host::ReadRunPlan("window.key = down \"S\" \"a\"\nspeed = 2\n"
                          "window.key = 5 \"Keypad 5\" \"b\"\n",
                          "plan", &plan, &error))
        << error;
    ASSERT_EQ(plan.keyBindings.size(), 2u);
    EXPECT_EQ(plan.keyBindings[0].keyboardKey, "S");
    EXPECT_EQ(plan.keyBindings[0].handsetKey, KeyDown);
    EXPECT_EQ(plan.keyBindings[1].handsetKey, Key5);
}

// A plan text with one mistake and the whole error for it, which names the source, the line and,
// for a bad value, what the property takes and what it got.
struct BadLine {
    const char* text;
    const char* error;
};

class RunPlanRefuses : public ::testing::TestWithParam<BadLine> {};

TEST_P(RunPlanRefuses, ALineThatIsNoPropertyWithAValueItAllows) {
    RunPlan plan;
    // Away from its default, so that a reader which reset the plan before failing would be caught.
    plan.maxFrames = 5;
    std::string before = host::WriteRunPlan(plan), error;
    EXPECT_FALSE(host::ReadRunPlan(GetParam().text, "p.plan", &plan, &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(host::WriteRunPlan(plan), before) << "a refused text changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RunPlanRefuses,
    ::testing::Values(
        BadLine{"device.screen.widht = 10",
                "velkar: p.plan line 1: unknown property 'device.screen.widht'"},
        BadLine{"limits.frames = 2\ndevice.screen.width 10",
                "velkar: p.plan line 2: expected NAME = VALUE"},
        BadLine{"speed =", "velkar: p.plan line 1: expected NAME = VALUE"},
        BadLine{"device.screen.width = ten",
                "velkar: p.plan line 1: device.screen.width needs a whole number from 1 to "
                "4096, not 'ten'"},
        BadLine{"device.screen.width = 5000",
                "velkar: p.plan line 1: device.screen.width needs a whole number from 1 to "
                "4096, not '5000'"},
        BadLine{"device.screen.depth = 24",
                "velkar: p.plan line 1: device.screen.depth needs a whole number 16 or 32, not "
                "'24'"},
        BadLine{"device.heap = 0",
                "velkar: p.plan line 1: device.heap needs a size (bytes, or with K, M or G) "
                "from 1 to 64G, not '0'"},
        BadLine{"device.screen.landscape = yes",
                "velkar: p.plan line 1: device.screen.landscape needs true or false, not 'yes'"},
        BadLine{"app.name = velkar_02",
                "velkar: p.plan line 1: app.name needs a quoted text, not 'velkar_02'"},
        BadLine{"app.name = \"a\\qb\"",
                "velkar: p.plan line 1: app.name needs a quoted text, not '\"a\\qb\"'"},
        BadLine{"app.name = \"a\"b\"",
                "velkar: p.plan line 1: app.name needs a quoted text, not '\"a\"b\"'"},
        BadLine{"app.class = 0x1FFFFFFFF",
                "velkar: p.plan line 1: app.class needs a 32-bit number, not '0x1FFFFFFFF'"},
        BadLine{"clock = fast",
                "velkar: p.plan line 1: clock needs virtual, real or paced, not 'fast'"},
        BadLine{"# a comment\n\nspeed = 9",
                "velkar: p.plan line 3: speed needs a number from 0.25 to 8, not '9'"},
        BadLine{"capture.format = \"png\"",
                "velkar: p.plan line 1: capture.format needs a quoted text gif or webp, not "
                "'\"png\"'"},
        BadLine{"capture.every = 0",
                "velkar: p.plan line 1: capture.every needs a count 1 or more, not '0'"},
        BadLine{"render.threads = 40",
                "velkar: p.plan line 1: render.threads needs auto or a thread count up to 32, "
                "not '40'"},
        BadLine{"window.key = up \"W\"",
                "velkar: p.plan line 1: window.key needs a handset key, a quoted keyboard key "
                "and a quoted origin, not 'up \"W\"'"},
        BadLine{"window.key = jump \"W\" \"x\"",
                "velkar: p.plan line 1: window.key needs a handset key, a quoted keyboard key "
                "and a quoted origin, not 'jump \"W\" \"x\"'"},
        BadLine{"limits.frames = 3\nlimits.frames = 4",
                "velkar: p.plan line 2: limits.frames is set twice (first on line 1)"},
        BadLine{"limits.frames = -3",
                "velkar: p.plan line 1: limits.frames needs a count, not '-3'"},
        BadLine{"device.keypad = 1 2 / / 3",
                "velkar: p.plan line 1: device.keypad needs rows of key names split by /, not "
                "'1 2 / / 3'"},
        BadLine{"device.keypad = 1 2 1",
                "velkar: p.plan line 1: device.keypad needs rows of key names split by /, not "
                "'1 2 1'"},
        BadLine{"device.keypad = 1 jump",
                "velkar: p.plan line 1: device.keypad needs rows of key names split by /, not "
                "'1 jump'"},
        BadLine{"device.keypad = 1 2 3 4 5 6 7 8 9",
                "velkar: p.plan line 1: device.keypad needs rows of key names split by /, not "
                "'1 2 3 4 5 6 7 8 9'"},
        BadLine{"device.keypad = - -",
                "velkar: p.plan line 1: device.keypad needs rows of key names split by /, not "
                "'- -'"},
        BadLine{"device.gl.max_viewport_dims = 1024",
                "velkar: p.plan line 1: device.gl.max_viewport_dims needs two whole numbers from "
                "1 to 16384, not '1024'"},
        BadLine{"device.gl.max_viewport_dims = 1024 0",
                "velkar: p.plan line 1: device.gl.max_viewport_dims needs two whole numbers from "
                "1 to 16384, not '1024 0'"},
        BadLine{"device.gl.smooth_point_size_range = 4 1",
                "velkar: p.plan line 1: device.gl.smooth_point_size_range needs a range of two "
                "numbers, least first, from 0 to 1024, not '4 1'"},
        BadLine{"device.gl.max_lights = 9",
                "velkar: p.plan line 1: device.gl.max_lights needs a whole number from 1 to 8, "
                "not '9'"},
        BadLine{"device.timer.tick = 0",
                "velkar: p.plan line 1: device.timer.tick needs a whole number from 1 to 1000, "
                "not '0'"}));

// A text and its quoted form in a plan. The test goes both ways, from value to written and back.
struct TextCase {
    std::string value, written;
};

class PlanTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlanTexts, AreWrittenEscapedAndReadBack) {
    const TextCase& c = GetParam();
    EXPECT_EQ(host::property::Text::Write(c.value), c.written);
    std::string back;
    ASSERT_TRUE(host::property::Text::Read(c.written, &back));
    EXPECT_EQ(back, c.value);
}

// Quotes, backslashes and common control characters get short escapes, other control bytes two hex
// digits, and UTF-8 stays as it is. The case with a nul gives its length, 11, because a string
// built from the literal alone would stop at the nul after "nul ".
INSTANTIATE_TEST_SUITE_P(
    Values, PlanTexts,
    ::testing::Values(TextCase{"", "\"\""}, TextCase{"plain words", "\"plain words\""},
                      TextCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                      TextCase{"back\\slash", "\"back\\\\slash\""},
                      TextCase{"two\nlines\r\n\ttab", "\"two\\nlines\\r\\n\\ttab\""},
                      TextCase{std::string("nul \0 del \x7F", 11), "\"nul \\x00 del \\x7F\""},
                      TextCase{"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""}));

TEST(PlanTexts, EveryByteComesBack) {
    std::string all;
    // The counter is an int because a char could not reach 256 and the loop would not end. The
    // bytes from 0x80 up are not valid UTF-8 in this order and must come back all the same.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string back;
    ASSERT_TRUE(host::property::Text::Read(host::property::Text::Write(all), &back));
    EXPECT_EQ(back, all);
}

// Both tables: names unique and described, and every default is a value its row allows (a
// default the reader would refuse could never be written and read back).
template <class Record>
void CheckTable(const host::PropertyTable<Record>& table) {
    std::set<std::string> names;
    for (const auto& p : table) {
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(p.name).second) << p.name << " twice";
        EXPECT_FALSE(p.description.empty()) << p.name;
        // A list starts out empty and so has no default value to read.
        if (p.list) continue;
        // A new record for each row, so that no value read earlier can affect whether this one is
        // accepted.
        Record r;
        EXPECT_TRUE(p.read(r, p.defaultText)) << p.name << " refuses its default " << p.defaultText;
    }
}

TEST(PropertyTables, NamesAreUniqueAndEveryDefaultIsAllowed) {
    CheckTable(host::DeviceProperties());
    CheckTable(host::RunPlanProperties());
    // The device's rows are the plan's too, under "device.".
    for (const auto& p : host::DeviceProperties()) {
        // Looks for the same name with the prefix: "gl.max_lights" of the device must be
        // "device.gl.max_lights" in the plan. Without that row the setting would be lost when a
        // plan is written.
        bool found = false;
        for (const auto& q : host::RunPlanProperties())
            found = found || q.name == "device." + p.name;
        EXPECT_TRUE(found) << p.name;
    }
}

}  // namespace
