// golden_cli_test.cpp - test side: velkar run --expect, --tolerance, --update-expect and --junit
// from the command line: a run made the expectations, the same run matches them, a changed run
// exits 4 naming its actual and diff pictures, and the options' usage errors.
#include "host/program/cli.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::ReadFile;
using hosttest::TempDir;

using hosttest::Outcome;
using hosttest::RunVelkar;

// Runs made from one TempDir share the expectations folder but get their own output folder through
// out. That is how a later run is compared with the pictures an earlier one stored, while both
// sets of actual pictures are kept.
std::vector<std::string> CubeRun(const TempDir& dir, const std::string& out,
                                 const std::string& keys) {
    // The screen size is fixed here so that the pictures do not depend on a default. A headless
    // run uses the virtual clock unless told otherwise, so the same keys give the same frames on a
    // slow machine too.
    return {"run",     VELKAR_02_APP_DIR, "--headless", "--screen", "48x60",    "--log",
            dir / "log.txt", "--out",   dir / out,    "--keys",   keys,       "--expect",
            dir / "expect"};
}

// One command line for every device: {device} in --expect keeps each device's pictures apart, and
// the JUnit report names the device.
TEST(GoldenCli, EachDevicesPicturesApart) {
    // {device} is passed on literally; filling it in is the program's work, not the lambda's. The
    // report goes beside the output folder, so out "same-default" gives same-default.xml.
    TempDir dir;
    auto run = [&](const std::string& device, const std::string& out, bool update) {
        std::vector<std::string> args = {"run", VELKAR_02_APP_DIR, "--headless", "--device",
                                         device, "--log", dir / "log.txt", "--out", dir / out,
                                         "--keys", "frames 3; shot a.png", "--expect",
                                         dir / "expect/{device}", "--junit", dir / out + ".xml"};
        if (update) args.push_back("--update-expect");
        return RunVelkar(args);
    };
    // Each device is run twice: the first run stores its pictures, the second compares against
    // them from a new output folder.
    for (const char* device : {"keypad-small", "default"}) {
        Outcome made = run(device, std::string("made-") + device, true);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_TRUE(std::filesystem::exists(dir / "expect/" + device + "/a.png")) << made.out;
        Outcome same = run(device, std::string("same-") + device, false);
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_NE(same.out.find("velkar: 1 picture match " + dir / "expect/" + device),
                  std::string::npos)
            << same.out;
    }
    // Each device's pictures are its own: the small handset's screen is not the default one's.
    EXPECT_NE(ReadFile(dir / "expect/keypad-small/a.png"), ReadFile(dir / "expect/default/a.png"));
    // A device other than the default adds its name to the suite, so the reports of several
    // devices can be told apart when collected.
    std::string small = ReadFile(dir / "same-keypad-small.xml");
    EXPECT_NE(small.find("<testsuite name=\"velkar.velkar_02.keypad-small\""), std::string::npos)
        << small;
    EXPECT_NE(small.find("<property name=\"device\" value=\"keypad-small\"/>"),
              std::string::npos)
        << small;
    EXPECT_NE(small.find("<property name=\"device.screen\" value=\"128x160x16\"/>"),
              std::string::npos)
        << small;
    // The default device adds nothing to the suite name. The closing quote right after velkar_02
    // is what proves it, as a suffix would come before the quote.
    std::string usual = ReadFile(dir / "same-default.xml");
    EXPECT_NE(usual.find("<testsuite name=\"velkar.velkar_02\""), std::string::npos) << usual;
    EXPECT_NE(usual.find("<property name=\"device\" value=\"default\"/>"), std::string::npos)
        << usual;
}

// The steps depend on each other: the first run fills the expectations folder, and the later ones
// are judged against it. A failed first run ends the test, since the rest would fail for want of
// pictures.
TEST(GoldenCli, UpdateThenMatchThenDiffer) {
    TempDir dir;
    // The shots fall after frame 3 and after frame 5, counting from the start of the run.
    const std::string keys = "frames 3; shot a.png; frames 2; shot b.png";
    std::vector<std::string> update = CubeRun(dir, "o1", keys);
    update.push_back("--update-expect");
    Outcome made = RunVelkar(update);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("velkar: wrote the expected picture " + dir / "expect/a.png"),
              std::string::npos)
        << made.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "expect/b.png"));
    // The final picture is not an expectation when there are shots.
    EXPECT_FALSE(std::filesystem::exists(dir / "expect/velkar_02.png"));

    // Matching with no tolerance requires the drawing to be repeatable from run to run, not merely
    // similar.
    Outcome same = RunVelkar(CubeRun(dir, "o2", keys));
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_NE(same.out.find("velkar: 2 pictures match " + dir / "expect"), std::string::npos)
        << same.out;

    // Two frames later the cube has turned further: both pictures differ, each named on a line.
    std::vector<std::string> later = CubeRun(dir, "o3", "frames 5; shot a.png; frames 2; shot b.png");
    // These shots come after frames 5 and 7. The new a.png shows the moment the stored b.png
    // shows, but pictures are paired by file name, so a.png is still held against the stored a.png
    // from frame 3 and differs.
    later.insert(later.end(), {"--junit", dir / "report.xml"});
    Outcome differ = RunVelkar(later);
    EXPECT_EQ(differ.status, 4) << differ.err;
    for (const char* name : {"a", "b"}) {
        std::string line = "velkar: " + std::string(name) + ".png differs from " +
                           dir / "expect/" + name + ".png in ";
        size_t at = differ.err.find(line);
        ASSERT_NE(at, std::string::npos) << differ.err;
        // The text is cut at the newline so that both paths must stand on the line that names the
        // picture. Searching the whole output could find them on another picture's line.
        std::string rest = differ.err.substr(at, differ.err.find('\n', at) - at);
        EXPECT_NE(rest.find("actual " + dir / "o3/" + name + ".png, diff " + dir / "o3/" + name +
                            ".diff.png"),
                  std::string::npos)
            << rest;
        EXPECT_TRUE(std::filesystem::exists(dir / "o3/" + name + ".diff.png"));
    }
    std::string xml = ReadFile(dir / "report.xml");
    // Three cases, all failed: the two pictures and the exit status. There is no leak check among
    // them because this run is not strict.
    EXPECT_NE(xml.find("tests=\"3\" failures=\"3\""), std::string::npos) << xml;

    // A large enough tolerance accepts them.
    std::vector<std::string> tolerant = later;
    // 255 is the largest difference a channel can have, so pictures of equal size must match. The
    // command is otherwise the one that just exited 4.
    tolerant.insert(tolerant.end(), {"--tolerance", "255"});
    EXPECT_EQ(RunVelkar(tolerant).status, 0);

    // A shot with no expectation says how to make it.
    Outcome missing = RunVelkar(CubeRun(dir, "o4", "frames 1; shot new.png"));
    // A missing expectation ends with the same status as a differing picture, so a new shot cannot
    // slip through unjudged.
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("no expected picture " + dir / "expect/new.png" +
                               "; run again with --update-expect"),
              std::string::npos)
        << missing.err;
}

// Four frames with a picture every second one give frames 2 and 4, and the file names carry the
// frame number padded to six digits.
TEST(GoldenCli, PeriodicFramesAndTheStrictLeakCheck) {
    TempDir dir;
    // The probe leaks on purpose: a matching run under --strict still exits 3, and the report
    // says why; the periodic frames are the pictures.
    std::vector<std::string> run = {"run",         VELKAR_PROBE_APP_DIR, "--headless", "--frames",
                                    "4",           "--shot-every",       "2",          "--log",
                                    dir / "log",   "--out",              dir / "out",  "--expect",
                                    dir / "expect", "--strict", "--junit", dir / "r.xml"};
    std::vector<std::string> update = run;
    update.push_back("--update-expect");
    Outcome made = RunVelkar(update);
    // Storing the pictures does not hide the leak: the update run also exits 3, yet the
    // expectations are written.
    EXPECT_EQ(made.status, 3) << made.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "expect/velkar_probe-000002.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "expect/velkar_probe-000004.png"));
    // The final picture is not stored, as the periodic frames already give the run something to
    // check.
    EXPECT_FALSE(std::filesystem::exists(dir / "expect/velkar_probe.png"));
    Outcome again = RunVelkar(run);
    // Status 3 also shows that the pictures matched, because differing ones would have turned it
    // into 4.
    EXPECT_EQ(again.status, 3) << again.err;
    std::string xml = ReadFile(dir / "r.xml");
    EXPECT_NE(xml.find("name=\"leak check\">\n      <failure message=\"velkar_probe left "),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("exit status 3: the applet left items behind"), std::string::npos) << xml;
    EXPECT_NE(xml.find("name=\"picture velkar_probe-000002.png\">\n      <system-out>"),
              std::string::npos)
        << xml;
}

TEST(GoldenCli, OptionErrorsExitTwo) {
    TempDir dir;
    // The cases are an update with no expectations folder, --expect and --junit standing last
    // without their value, and tolerances just outside the range 0 to 255.
    const std::vector<std::vector<std::string>> cases = {
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--update-expect"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--expect"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--expect", dir.path(), "--tolerance", "256"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--expect", dir.path(), "--tolerance", "-1"},
        {"run", VELKAR_SPINE_APP_DIR, "--headless", "--junit"},
    };
    for (const auto& args : cases) {
        Outcome o = RunVelkar(args);
        // Status 2 is kept for usage errors and so differs from 3 for leftovers and 4 for
        // pictures. The last argument is printed on failure because it is what sets most of these
        // cases apart.
        EXPECT_EQ(o.status, 2) << args.back() << " " << o.err;
        EXPECT_NE(o.err.find("velkar: "), std::string::npos);
    }
    Outcome help = RunVelkar({"--help"});
    for (const char* option : {"--expect", "--tolerance", "--update-expect", "--junit", "new NAME"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
