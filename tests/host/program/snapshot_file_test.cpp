// snapshot_file_test.cpp - test side: a snapshot taken at a frame and restored gives the very
// picture a straight run to that frame gives, for each applet, and goes on from there as the
// straight run does; one taken with another module or other app files is refused naming both,
// --force replays it with a warning; a malformed one is one error naming the file and line.
#include <algorithm>
#include <filesystem>

#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using hosttest::Outcome;
using hosttest::ReadFile;
using hosttest::RunVelkar;
using hosttest::TempDir;
using hosttest::WriteFile;

// One applet and a scripted session for it. The name also serves as the stem of the picture that
// Picture reads, so it must match the file velkar writes for the applet in dir.
struct AppCase {
    const char* dir;
    const char* name;
    // Input before frame kAt, frames past kAt + 40, then input that changes the picture (so
    // that the run that takes the snapshot ends on another picture).
    const char* keys;
};

// The frame the snapshot is taken at. It has to fall inside the "frames 300" stretch of each
// script, with 40 frames to spare: velkar_01 has 20 + 10 frames before that stretch, so frames 150
// and 190 both lie well within it. Moving kAt or shortening a script can break that.
constexpr int kAt = 150;

const AppCase kApps[] = {
    {VELKAR_01_APP_DIR, "velkar_01",
     "frames 20; tap down; frames 10; tap select; frames 300; tap clr; frames 20"},
    {VELKAR_02_APP_DIR, "velkar_02",
     "frames 30; tap right; frames 40; press up; wait 33; release up; tap 2; tap select; "
     "frames 300; tap 3; frames 20"},
    {VELKAR_03_APP_DIR, "velkar_03",
     "frames 12; press left; wait 70; release left; tap 1; tap select; frames 300; tap 2; "
     "frames 20"},
};

// The bytes of the last picture of the run whose --out folder was out.
std::string Picture(const TempDir& dir, const std::string& out, const std::string& app) {
    return ReadFile(dir / (out + "/" + app + ".png"));
}

TEST(SnapshotFile, ARestoredSnapshotGivesTheSamePictureAsAStraightRunAndGoesOnAsItDoes) {
    for (const AppCase& c : kApps) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // With kAt at 150 these are "150" and "190".
        std::string at = std::to_string(kAt), later = std::to_string(kAt + 40);
        // The reference: the same script from the start, cut off at frame 150 by --frames.
        Outcome straight = RunVelkar({"run", c.dir, "--headless", "--out", dir / "straight",
                                      "--keys", c.keys, "--frames", at});
        ASSERT_EQ(straight.status, 0) << straight.err;
        // No --frames here, so the script plays to its end and the snapshot is written in passing.
        Outcome taken = RunVelkar({"run", c.dir, "--headless", "--out", dir / "taken", "--keys",
                                   c.keys, "--snapshot-at", at, dir / "snap.txt"});
        ASSERT_EQ(taken.status, 0) << taken.err;
        EXPECT_NE(taken.out.find("velkar: wrote " + (dir / "snap.txt")), std::string::npos)
            << taken.out;
        // Neither an app folder nor --keys is given: the snapshot alone has to say which applet to
        // run and where to stop.
        Outcome restored = RunVelkar(
            {"run", "--restore", dir / "snap.txt", "--headless", "--out", dir / "restored"});
        ASSERT_EQ(restored.status, 0) << restored.err;
        std::string picture = Picture(dir, "straight", c.name);
        // Without this, two empty reads would compare equal below and the test would pass with no
        // picture at all.
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(Picture(dir, "restored", c.name) == picture)
            << "the restored frame differs from the straight run's";
        EXPECT_FALSE(Picture(dir, "taken", c.name) == picture)
            << "the run that took the snapshot went on past it (a fixture that tells nothing)";

        // And on: 40 more frames after the restore are the straight run's 40 more.
        Outcome on = RunVelkar({"run", c.dir, "--restore", dir / "snap.txt", "--headless", "--out",
                                dir / "on", "--keys", "frames 40"});
        ASSERT_EQ(on.status, 0) << on.err;
        // No input falls between frames 150 and 190, so a plain "frames 40" after the restore
        // matches the script's own course.
        Outcome further = RunVelkar({"run", c.dir, "--headless", "--out", dir / "further", "--keys",
                                     c.keys, "--frames", later});
        ASSERT_EQ(further.status, 0) << further.err;
        EXPECT_TRUE(Picture(dir, "on", c.name) == Picture(dir, "further", c.name));
    }
}

// The cube's app folder copied, a snapshot taken of it, and the copy then changed.
class ChangedApp : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so each test can count on snap.txt
    // having been written.
    void SetUp() override {
        fs::copy(VELKAR_02_APP_DIR, dir_ / "app", fs::copy_options::recursive);
        Outcome taken = RunVelkar({"run", dir_ / "app", "--headless", "--out", dir_ / "taken",
                                   "--keys", "frames 20; tap right; frames 20", "--snapshot-at",
                                   "30", dir_ / "snap.txt"});
        ASSERT_EQ(taken.status, 0) << taken.err;
    }
    // Restores the snapshot against the copy as it is now, with more appended to the arguments.
    // The outcome is returned unchecked because most callers expect a refusal. Repeated calls
    // write to the same "restored" folder.
    Outcome restore(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "run",        dir_ / "app", "--restore",      dir_ / "snap.txt",
            "--headless", "--out",      dir_ / "restored"};
        args.insert(args.end(), more.begin(), more.end());
        return RunVelkar(args);
    }
    // Each test gets a fixture object of its own, so a change to one copy doesn't reach another
    // test.
    TempDir dir_;
};

TEST_F(ChangedApp, AnotherBuildOfTheModuleIsRefusedNamingBothAndForceReplaysIt) {
    std::string module = ReadFile(dir_ / "app/velkar_02.so");
    // Bytes after the end of an ELF file's contents are not mapped by its headers, so the module
    // still loads, while its size and hash change.
    WriteFile(dir_ / "app/velkar_02.so", module + std::string(16, '\0'));
    Outcome refused = restore();
    EXPECT_EQ(refused.status, 1);
    std::string then = std::to_string(module.size()), now = std::to_string(module.size() + 16);
    EXPECT_NE(
        refused.err.find("snap.txt was taken with another build of the module: velkar_02.so of " +
                         then + " bytes, sha-256 "),
        std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("not this velkar_02.so of " + now + " bytes"), std::string::npos)
        << refused.err;
    // This must come before the forced run, which writes to the same folder.
    EXPECT_FALSE(fs::exists(dir_ / "restored/velkar_02.png"));

    Outcome forced = restore({"--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find("velkar: warning: "), std::string::npos) << forced.err;
    EXPECT_NE(forced.err.find("replayed anyway (--force)"), std::string::npos) << forced.err;
    // Only padding was added: the same code, the same picture.
    EXPECT_TRUE(ReadFile(dir_ / "restored/velkar_02.png") ==
                ReadFile(dir_ / "taken/velkar_02.png"));
}

TEST_F(ChangedApp, AChangedDataFileIsRefusedNamingIt) {
    std::string texture = ReadFile(dir_ / "app/velkar_02_t1.tga");
    // Flipping one bit changes the byte whatever its value (0x00 becomes 0x40) and leaves the
    // file's size as it was, so only a check of the contents can notice.
    texture[texture.size() / 2] ^= 0x40;
    WriteFile(dir_ / "app/velkar_02_t1.tga", texture);
    Outcome refused = restore();
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("was taken with velkar_02_t1.tga of "), std::string::npos)
        << refused.err;
}

TEST_F(ChangedApp, AMalformedSnapshotIsOneErrorNamingTheFileAndLine) {
    std::string text = ReadFile(dir_ / "snap.txt");
    // The newlines on both sides make this match a whole line; tap is the position of the one that
    // ends the line before.
    size_t tap = text.find("\ntap right\n");
    ASSERT_NE(tap, std::string::npos) << text;
    int line = 2 + static_cast<int>(std::count(text.begin(), text.begin() + tap, '\n'));
    // 11 is the length of the searched text with both newlines. The replacement has them too, so
    // the line number still holds.
    text.replace(tap, 11, "\ntap sideways\n");
    WriteFile(dir_ / "snap.txt", text);
    Outcome refused = restore();
    // A snapshot that can't be parsed gives 2, where one that doesn't fit the app gives 1.
    EXPECT_EQ(refused.status, 2);
    // rfind from position 0 matches only at the very start, so nothing may be printed ahead of the
    // error.
    EXPECT_EQ(refused.err.rfind(
                  "velkar: " + (dir_ / "snap.txt") + " line " + std::to_string(line) + ": ", 0),
              0u)
        << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
}

// The script ends long before frame 50, so the request can't be met and the run exits with 1.
TEST(SnapshotFile, AFramePastTheRunsEndWritesNoSnapshotAndSaysWhy) {
    TempDir dir;
    Outcome o = RunVelkar({"run", VELKAR_02_APP_DIR, "--headless", "--out", dir / "out", "--keys",
                           "frames 10", "--snapshot-at", "50", dir / "snap.txt"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("velkar: no snapshot " + (dir / "snap.txt") + ": the run ended after "),
              std::string::npos)
        << o.err;
    // The message is checked in two pieces, around the count of frames reached, which the test
    // leaves open.
    EXPECT_NE(o.err.find(" frames, before frame 50\n"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / "snap.txt"));
}

}  // namespace
