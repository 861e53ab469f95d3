// seek_picture_test.cpp - test side: a replay (what a seek, a reload and --restore run) leaves
// most of its frames undrawn and unread, yet ends on the very picture a straight run of the same
// input ends on, for each applet and the template, at 16 and 32 bits: long stretches with no
// input, targets just after a key, the triangle on its menu and in its scene. Its GL trace is
// the straight run's too.
#include <filesystem>

#include "host_test_util.h"

namespace {

using hosttest::Outcome;
using hosttest::ReadFile;
using hosttest::RunVelkar;
using hosttest::TempDir;
using hosttest::WriteFile;

struct SeekCase {
    const char* what;
    const char* dir;
    const char* name;
    // The session's input, one command a line, in the script language: the restored snapshot
    // replays it, the straight run runs it.
    const char* input;
    const char* depth;
};

class SeekPicture : public ::testing::TestWithParam<SeekCase> {};

// A snapshot of the app at depth whose input is replaced by input (the identity lines and the
// plan stay those velkar wrote).
void WriteSnapshot(const TempDir& dir, const SeekCase& c, const std::string& path) {
    Outcome taken =
        RunVelkar({"run", c.dir, "--headless", "--depth", c.depth, "--out", dir / "taken", "--keys",
                   "tap select; frames 1", "--snapshot-at", "1", path});
    ASSERT_EQ(taken.status, 0) << taken.err;
    std::string text = ReadFile(path);
    size_t input = text.find("# input\n");
    ASSERT_NE(input, std::string::npos) << text;
    WriteFile(path, text.substr(0, input + 8) + c.input);
}

TEST_P(SeekPicture, EndsOnTheStraightRunsPicture) {
    const SeekCase& c = GetParam();
    TempDir dir;
    std::string snapshot = dir / "snap.txt";
    WriteSnapshot(dir, c, snapshot);
    if (HasFatalFailure()) return;
    // Both runs end with the same "wait 0", which passes no time: the restored one so that it
    // ends where the replay did (with no input of its own it would run on to the snapshot's
    // frame).
    std::string keys = std::string(c.input) + "wait 0";
    for (char& ch : keys)
        if (ch == '\n') ch = ';';
    Outcome straight =
        RunVelkar({"run", c.dir, "--headless", "--depth", c.depth, "--out", dir / "straight",
                   "--keys", keys, "--gl-trace", dir / "straight.trace"});
    ASSERT_EQ(straight.status, 0) << straight.err;
    Outcome restored =
        RunVelkar({"run", c.dir, "--restore", snapshot, "--headless", "--out", dir / "restored",
                   "--keys", "wait 0", "--gl-trace", dir / "restored.trace"});
    ASSERT_EQ(restored.status, 0) << restored.err;
    std::string png = std::string(c.name) + ".png";
    std::string picture = ReadFile(dir / ("straight/" + png));
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(ReadFile(dir / ("restored/" + png)) == picture)
        << "the replay ends on another picture than the straight run (" << c.what << ")";
    // The trace holds the replay's calls as the applet made them, none of velkar's own.
    EXPECT_TRUE(ReadFile(dir / "restored.trace") == ReadFile(dir / "straight.trace"))
        << "the replay's GL trace differs from the straight run's";
}

std::vector<SeekCase> Cases() {
    // Each a few hundred to a few thousand frames, most of them far from any input.
    const SeekCase kInputs[] = {
        {"triangle_scene", VELKAR_01_APP_DIR, "velkar_01", "tap select\nframes 1500\n", ""},
        {"triangle_scene_after_a_key", VELKAR_01_APP_DIR, "velkar_01",
         "tap select\nwait 1200\ntap down\nwait 3\n", ""},
        {"triangle_menu_after_the_scene", VELKAR_01_APP_DIR, "velkar_01",
         "tap select\nwait 1500\ntap clr\nwait 700\n", ""},
        {"triangle_scene_after_the_menu", VELKAR_01_APP_DIR, "velkar_01",
         "tap select\nwait 800\ntap clr\nwait 300\ntap select\nwait 2\n", ""},
        {"cube", VELKAR_02_APP_DIR, "velkar_02", "tap right\nwait 2000\n", ""},
        {"cube_just_after_a_key", VELKAR_02_APP_DIR, "velkar_02",
         "tap right\nwait 1500\ntap 2\nwait 12\n", ""},
        {"cube_held_key", VELKAR_02_APP_DIR, "velkar_02",
         "press up\nwait 1200\nrelease up\nframes 3\n", ""},
        {"skybox_just_after_a_key", VELKAR_03_APP_DIR, "velkar_03",
         "press left\nwait 1500\nrelease left\nwait 1\n", ""},
        {"skybox_frozen", VELKAR_03_APP_DIR, "velkar_03", "tap 1\nwait 1300\ntap clr\nwait 500\n",
         ""},
        {"skybox_frames", VELKAR_03_APP_DIR, "velkar_03", "tap select\nframes 2000\n", ""},
        {"template", VELKAR_TEMPLATE_APP_DIR, "velkar_template_applet", "wait 2000\n", ""},
        {"template_just_after_a_key", VELKAR_TEMPLATE_APP_DIR, "velkar_template_applet",
         "tap left\nwait 1500\ntap select\nwait 25\n", ""},
    };
    std::vector<SeekCase> cases;
    for (const char* depth : {"16", "32"})
        for (SeekCase c : kInputs) {
            c.depth = depth;
            cases.push_back(c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Replays, SeekPicture, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SeekCase>& row) {
                             return std::string(row.param.what) + "_" + row.param.depth;
                         });

}  // namespace
