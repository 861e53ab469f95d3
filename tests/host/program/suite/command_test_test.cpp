// command_test_test.cpp - test side: velkar test end to end, the real program on a suite with
// passing, failing, masked, tolerant, xfail, xpass and skipped tests: each outcome, the exit
// status (4; 1 before 4; 0 without failures; 2 for a bad definition, with nothing run), the
// JUnit file, the first GL call that differs, the same results with -j 1 and -j 4, shards that
// are disjoint and cover the suite, and their JUnit and HTML reports merged.
#include <set>

#include "suite_fixture.h"

namespace {

using suitetest::Ran;
using suitetest::ReadJUnit;
using suitetest::Velkar;

class CommandTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { suite_ = new suitetest::Suite; }
    static void TearDownTestSuite() {
        delete suite_;
        suite_ = nullptr;
    }
    static const suitetest::Suite& S() { return *suite_; }
    static suitetest::Suite* suite_;
};

suitetest::Suite* CommandTest::suite_ = nullptr;

TEST_F(CommandTest, EachOutcomeItsExitStatusAndJUnit) {
    Ran ran = Velkar({"test", "cube.test.toml", "--junit", "j.xml", "--out", "o1"}, S().dir());
    EXPECT_EQ(ran.status, 4) << ran.out << ran.err;  // failures and an xpass
    EXPECT_NE(
        ran.out.find("velkar: 4 passed, 3 failed, 1 xfailed, 1 xpassed, 1 skipped (10 runs of "
                     "10 tests in "),
        std::string::npos)
        << ran.out;
    EXPECT_NE(ran.out.find("velkar: wrote j.xml"), std::string::npos) << ran.out;
    std::map<std::string, suitetest::Case> cases = ReadJUnit(S() / "j.xml");
    ASSERT_EQ(cases.size(), suitetest::ExpectedOutcomes().size());
    for (const auto& [name, outcome] : suitetest::ExpectedOutcomes()) {
        ASSERT_TRUE(cases.count(name)) << name;
        const suitetest::Case& c = cases[name];
        EXPECT_EQ(c.outcome, outcome) << name;
        EXPECT_EQ(c.device, "default") << name;
        EXPECT_EQ(c.suite, "cube") << name;
        const char* element = outcome == "fail" || outcome == "xpass"   ? "failure"
                              : outcome == "xfail" || outcome == "skip" ? "skipped"
                                                                        : "";
        EXPECT_EQ(c.element, element) << name;
        // Every run that did not pass says so on a line of its own, and only those.
        bool lined = ran.err.find("velkar: " + outcome + " " + name + ": ") != std::string::npos;
        EXPECT_EQ(lined, outcome != "pass") << name << "\n" << ran.err;
    }
    // A failure names the pictures, and where the GL calls part.
    const suitetest::Case& fail = cases["fail (default)"];
    EXPECT_NE(fail.message.find("a.png differs from " + std::string("expect/pass/a.png")),
              std::string::npos)
        << fail.message;
    EXPECT_EQ(fail.properties.at("picture.actual"),
              std::vector<std::string>{"o1/fail/default/a.png"});
    EXPECT_EQ(fail.properties.at("picture.diff"),
              std::vector<std::string>{"o1/fail/default/a.diff.png"});
    EXPECT_TRUE(std::filesystem::exists(S() / "o1/fail/default/a.diff.png"));
    ASSERT_EQ(fail.properties.count("gl-difference"), 1u);
    // Its expectation was made by the start's frame and three more: the fifth frame is new.
    EXPECT_EQ(fail.properties.at("gl-difference")[0].rfind("frame 5, call 1: ", 0), 0u)
        << fail.properties.at("gl-difference")[0];
    EXPECT_NE(ran.err.find("\n  frame 5, call 1: "), std::string::npos) << ran.err;
    // The masked and tolerant expectations were made by hand: no trace to compare with.
    EXPECT_NE(cases["masked-short (default)"].properties.at("gl-difference")[0].find(
                  "no GL trace in expect/masked"),
              std::string::npos);
    EXPECT_NE(cases["masked-short (default)"].message.find("in 10 pixels"), std::string::npos)
        << cases["masked-short (default)"].message;
    EXPECT_NE(cases["intolerant (default)"].message.find("(up to 3 per channel, tolerance 2)"),
              std::string::npos)
        << cases["intolerant (default)"].message;
    EXPECT_EQ(cases["xpass (default)"].message, "passed, but is expected to fail: was broken once");
    EXPECT_EQ(cases["skipped (default)"].message, "skip: not today");
    EXPECT_EQ(cases["xfail (default)"].message, "xfail: turns further");
    EXPECT_EQ(cases["two-shots (default)"].properties.at("picture"),
              (std::vector<std::string>{"a.png", "b.png"}));
    // No terminal: no progress line.
    EXPECT_EQ(ran.err.find('\r'), std::string::npos);
}

TEST_F(CommandTest, WithoutFailuresZeroAndAnErrorBeforeFailures) {
    Ran good = Velkar({"test", "cube.test.toml", "--only", "pass", "--only", "masked", "--only",
                       "tolerant", "--only", "xfail", "--only", "skipped", "--out", "o2"},
                      S().dir());
    EXPECT_EQ(good.status, 0) << good.out << good.err;
    EXPECT_NE(good.out.find("velkar: 3 passed, 0 failed, 1 xfailed, 1 skipped (5 runs of 5 tests"),
              std::string::npos)
        << good.out;

    // An app that is not there: that run could not be made (1), which comes before the failures.
    hosttest::WriteFile(S() / "more.test.toml",
                        "app = \"no_such_app\"\nkeys = \"frames 1; shot a.png\"\n");
    Ran error = Velkar(
        {"test", "cube.test.toml", "more.test.toml", "--junit", "e.xml", "--out", "o3"}, S().dir());
    EXPECT_EQ(error.status, 1) << error.out << error.err;
    std::map<std::string, suitetest::Case> cases = ReadJUnit(S() / "e.xml");
    EXPECT_EQ(cases["more (default)"].outcome, "error");
    EXPECT_EQ(cases["more (default)"].element, "error");
    EXPECT_NE(cases["more (default)"].message.find("no_such_app"), std::string::npos)
        << cases["more (default)"].message;
    EXPECT_EQ(cases["fail (default)"].outcome, "fail");
    std::filesystem::remove(S() / "more.test.toml");
}

TEST_F(CommandTest, ABadDefinitionRunsNothing) {
    hosttest::TempDir dir;
    std::filesystem::copy_file(S() / "cube.test.toml", dir / "cube.test.toml");
    hosttest::WriteFile(dir / "zz.test.toml", "app = \"velkar_02\"\n\nframes = 0\n");
    Ran ran = Velkar({"test", ".", "--junit", "j.xml", "--out", "o"}, dir.path());
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err,
              "velkar: ./zz.test.toml line 3: frames needs a count of 1 or more, not '0'\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "o"));
    EXPECT_FALSE(std::filesystem::exists(dir / "j.xml"));
    std::filesystem::create_directories(dir / "empty");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c :
         {Case{{"--shard", "3/2"}, "--shard needs K/N"},
          Case{{"-j", "0"}, "-j needs a count of runs from 1 to 1024, not '0'"},
          Case{{"--update", "--missing"}, "--update and --missing exclude each other"},
          Case{{"--frames", "3"}, "--frames"}, Case{{"--merge"}, "--merge needs the shards'"},
          Case{{"--only", "nothing*"}, "--only matches no test"},
          Case{{"empty"}, "velkar: no test definitions in empty (files named *.test.toml"}}) {
        std::vector<std::string> args = {"test", "cube.test.toml"};
        if (c.args[0] == "--merge" || c.args[0] == "empty") args.pop_back();
        args.insert(args.end(), c.args.begin(), c.args.end());
        Ran bad = Velkar(args, dir.path());
        EXPECT_EQ(bad.status, 2) << c.says;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << bad.err;
        EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1) << bad.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "o"));
}

// outcome and message of every testcase, the run folder's name taken out.
std::map<std::string, std::string> Verdicts(const std::string& junit, const std::string& out) {
    std::map<std::string, std::string> verdicts;
    for (auto& [name, c] : ReadJUnit(junit)) {
        std::string message = c.message;
        for (size_t at; (at = message.find(out + "/")) != std::string::npos;)
            message.replace(at, out.size() + 1, "OUT/");
        verdicts[name] = c.outcome + ": " + message;
    }
    return verdicts;
}

TEST_F(CommandTest, OneJobOrFourTheSameResults) {
    Ran one = Velkar({"test", "cube.test.toml", "-j", "1", "--junit", "j1.xml", "--out", "p1"},
                     S().dir());
    Ran four = Velkar({"test", "cube.test.toml", "-j", "4", "--junit", "j4.xml", "--out", "p4"},
                      S().dir());
    EXPECT_EQ(one.status, 4);
    EXPECT_EQ(four.status, 4);
    std::map<std::string, std::string> a = Verdicts(S() / "j1.xml", "p1"),
                                       b = Verdicts(S() / "j4.xml", "p4");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), suitetest::ExpectedOutcomes().size());
}

TEST_F(CommandTest, ShardsAreDisjointCoverTheSuiteAndMerge) {
    Ran whole =
        Velkar({"test", "cube.test.toml", "--junit", "whole.xml", "--out", "s0"}, S().dir());
    ASSERT_EQ(whole.status, 4);
    std::map<std::string, std::string> all = Verdicts(S() / "whole.xml", "s0");
    std::set<std::string> seen;
    std::vector<std::string> junits, htmls;
    for (int k = 1; k <= 3; ++k) {
        std::string junit = "shard" + std::to_string(k) + ".xml",
                    html = "shard" + std::to_string(k);
        Ran ran = Velkar({"test", "cube.test.toml", "--shard", std::to_string(k) + "/3", "--junit",
                          junit, "--html", html, "--out", "s" + std::to_string(k)},
                         S().dir());
        EXPECT_TRUE(ran.status == 0 || ran.status == 4) << ran.err;
        std::map<std::string, std::string> mine = Verdicts(S() / junit, "s" + std::to_string(k));
        EXPECT_GE(mine.size(), 3u);
        for (const auto& [name, verdict] : mine) {
            EXPECT_TRUE(seen.insert(name).second) << name << " is in two shards";
            EXPECT_EQ(verdict, all[name]) << name;
        }
        // The listing shows the same share, without running it.
        Ran listed = Velkar(
            {"test", "cube.test.toml", "--shard", std::to_string(k) + "/3", "--list"}, S().dir());
        EXPECT_EQ(listed.status, 0);
        size_t lines = 0;
        for (char ch : listed.out) lines += ch == '\n';
        EXPECT_EQ(lines, mine.size()) << listed.out;
        junits.push_back(junit);
        htmls.push_back(html);
    }
    EXPECT_EQ(seen.size(), all.size());

    // The shards' JUnit files merge into the whole suite's results; so do their HTML reports.
    std::vector<std::string> merge = {"test", "--merge", "--junit", "merged.xml"};
    merge.insert(merge.end(), junits.begin(), junits.end());
    Ran merged = Velkar(merge, S().dir());
    EXPECT_EQ(merged.status, 4) << merged.err;
    std::map<std::string, std::string> fromJUnit;
    for (auto& [name, c] : ReadJUnit(S() / "merged.xml")) fromJUnit[name] = c.outcome;
    std::vector<std::string> mergeHtml = {"test",   "--merge", "--html",
                                          "merged", "--junit", "merged-html.xml"};
    mergeHtml.insert(mergeHtml.end(), htmls.begin(), htmls.end());
    Ran mergedHtml = Velkar(mergeHtml, S().dir());
    EXPECT_EQ(mergedHtml.status, 4) << mergedHtml.err;
    std::map<std::string, std::string> fromHtml;
    for (auto& [name, c] : ReadJUnit(S() / "merged-html.xml")) fromHtml[name] = c.outcome;
    std::map<std::string, std::string> outcomes(suitetest::ExpectedOutcomes().begin(),
                                                suitetest::ExpectedOutcomes().end());
    EXPECT_EQ(fromJUnit, outcomes);
    EXPECT_EQ(fromHtml, outcomes);
    EXPECT_TRUE(std::filesystem::exists(S() / "merged/index.html"));
    // The merged report holds its own copies of the failures' pictures.
    std::string results = hosttest::ReadFile(S() / "merged/results.json");
    EXPECT_NE(results.find("\"pictures/"), std::string::npos);

    // A report written over one of its inputs is refused.
    Ran over = Velkar({"test", "--merge", "--html", htmls[0], htmls[0], htmls[1]}, S().dir());
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("cannot write its report over its input shard1"), std::string::npos)
        << over.err;
    EXPECT_TRUE(std::filesystem::exists(S() / "shard1/results.json"));

    // The same shard twice is refused.
    Ran twice = Velkar({"test", "--merge", "--junit", "t.xml", junits[0], junits[0]}, S().dir());
    EXPECT_EQ(twice.status, 2);
    EXPECT_NE(twice.err.find("is in both"), std::string::npos) << twice.err;
}

TEST_F(CommandTest, UpdateAndMissingWriteExpectations) {
    hosttest::TempDir dir;
    hosttest::WriteFile(dir / "t.test.toml",
                        "app = \"velkar_02\"\nscreen = \"48x60\"\n"
                        "keys = \"frames 3; shot a.png; frames 1; shot b.png\"\n");
    // Nothing there: each picture fails, naming how to make it.
    Ran none = Velkar({"test", "t.test.toml"}, dir.path());
    EXPECT_EQ(none.status, 4);
    EXPECT_NE(none.err.find("no expected picture t/a.png (velkar test --missing writes it from "
                            "out/test/t/default/a.png)"),
              std::string::npos)
        << none.err;
    Ran missing = Velkar({"test", "t.test.toml", "--missing"}, dir.path());
    EXPECT_EQ(missing.status, 0) << missing.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "t/a.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "t/b.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "t/gl-trace.txt"));
    // --missing leaves an expectation that is there alone; --update writes it again.
    suitetest::ChangePicture(dir / "t/a.png", [](int, int, uint8_t* p) { p[0] = 1; });
    std::string changed = hosttest::ReadFile(dir / "t/a.png");
    std::filesystem::remove(dir / "t/b.png");
    Ran again = Velkar({"test", "t.test.toml", "--missing"}, dir.path());
    EXPECT_EQ(again.status, 4);
    EXPECT_EQ(hosttest::ReadFile(dir / "t/a.png"), changed);
    EXPECT_TRUE(std::filesystem::exists(dir / "t/b.png"));
    Ran update = Velkar({"test", "t.test.toml", "--update"}, dir.path());
    EXPECT_EQ(update.status, 0) << update.err;
    EXPECT_NE(hosttest::ReadFile(dir / "t/a.png"), changed);
    EXPECT_EQ(Velkar({"test", "t.test.toml"}, dir.path()).status, 0);
}

// Each device of a test is a run of its own on that handset (--device): a shipped profile by
// name, a profile file beside the definition; each device's pictures in a folder of its own, the
// screen a test gives over the device's, and the device in the JUnit file.
TEST_F(CommandTest, EachDeviceARunOnThatHandsetWithPicturesOfItsOwn) {
    hosttest::TempDir dir;
    hosttest::WriteFile(dir / "phone.toml",
                        "title = \"a phone\"\nbase = \"keypad-small\"\n"
                        "[screen]\nwidth = 100\nheight = 90\n");
    hosttest::WriteFile(dir / "t.test.toml",
                        "app = \"velkar_02\"\nkeys = \"frames 3; shot a.png\"\n"
                        "[[test]]\nname = \"cube\"\ndevices = [\"keypad-small\", \"phone.toml\"]\n"
                        "expect = \"golden\"\n"
                        "[[test]]\nname = \"small-screen\"\ndevice = \"keypad-large\"\n"
                        "screen = \"48x60\"\nexpect = \"golden/{device}/small\"\n");
    Ran made = Velkar({"test", "t.test.toml", "--update"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    struct Picture {
        const char* path;
        int width, height;
    };
    for (const Picture& p : {Picture{"golden/keypad-small/a.png", 128, 160},
                             Picture{"golden/phone/a.png", 100, 90},
                             Picture{"golden/keypad-large/small/a.png", 48, 60}}) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(host::ReadPng(dir / p.path, &w, &h, &rgb)) << p.path;
        EXPECT_EQ(w, p.width) << p.path;
        EXPECT_EQ(h, p.height) << p.path;
    }
    Ran again = Velkar({"test", "t.test.toml", "--junit", "j.xml"}, dir.path());
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    std::map<std::string, suitetest::Case> cases = ReadJUnit(dir / "j.xml");
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases["cube (keypad-small)"].device, "keypad-small");
    EXPECT_EQ(cases["cube (phone)"].device, "phone");
    EXPECT_EQ(cases["small-screen (keypad-large)"].device, "keypad-large");
    for (const auto& [name, c] : cases) EXPECT_EQ(c.outcome, "pass") << name;
    // The handsets' pictures are not one another's: the phone's against the small handset's fails.
    const std::string phone = hosttest::ReadFile(dir / "golden/phone/a.png");
    std::filesystem::copy_file(dir / "golden/keypad-small/a.png", dir / "golden/phone/a.png",
                               std::filesystem::copy_options::overwrite_existing);
    Ran swapped =
        Velkar({"test", "t.test.toml", "--only", "cube/phone", "--junit", "s.xml"}, dir.path());
    EXPECT_EQ(swapped.status, 4) << swapped.out << swapped.err;
    EXPECT_NE(swapped.err.find("velkar: fail cube (phone): "), std::string::npos) << swapped.err;
    // The failure's command line makes that run again, from any folder: the phone's picture.
    std::map<std::string, suitetest::Case> failed = ReadJUnit(dir / "s.xml");
    ASSERT_EQ(failed["cube (phone)"].properties.count("command"), 1u);
    const std::string actual = dir / "out/test/cube/phone/a.png";
    ASSERT_TRUE(std::filesystem::remove(actual));
    std::string again_line =
        "cd / && (" + failed["cube (phone)"].properties["command"][0] + ") >/dev/null 2>&1";
    EXPECT_EQ(std::system(again_line.c_str()), 0) << again_line;
    EXPECT_EQ(hosttest::ReadFile(actual), phone);
}

TEST_F(CommandTest, LeaksCrashesAndTimeoutsFail) {
    hosttest::TempDir dir;
    // The probe leaks on purpose (a fail under strict only); the crash module faults on key 5; a
    // run of a hundred million frames outlasts its half-second timeout.
    hosttest::WriteFile(dir / "t.test.toml",
                        "keys = \"frames 2; shot a.png\"\nscreen = \"48x60\"\n"
                        "[[test]]\nname = \"leak\"\napp = \"" VELKAR_PROBE_APP_DIR
                        "\"\n"
                        "[[test]]\nname = \"lenient\"\napp = \"" VELKAR_PROBE_APP_DIR
                        "\"\n"
                        "strict = false\n"
                        "[[test]]\nname = \"crash\"\napp = \"" VELKAR_CRASH_APP_DIR
                        "\"\n"
                        "keys = \"frames 1; shot a.png; tap 5\"\n"
                        "[[test]]\nname = \"slow\"\napp = \"velkar_02\"\n"
                        "keys = \"frames 100000000\"\ntimeout = 0.5\n");
    Ran made = Velkar({"test", "t.test.toml", "--only", "le*", "--missing"}, dir.path());
    Ran ran = Velkar({"test", "t.test.toml", "--junit", "j.xml"}, dir.path());
    EXPECT_EQ(ran.status, 4) << ran.err;
    std::map<std::string, suitetest::Case> cases = ReadJUnit(dir / "j.xml");
    EXPECT_EQ(cases["leak (default)"].outcome, "fail");
    EXPECT_NE(cases["leak (default)"].message.find("left "), std::string::npos)
        << cases["leak (default)"].message;
    EXPECT_EQ(cases["lenient (default)"].outcome, "pass") << cases["lenient (default)"].message;
    EXPECT_EQ(cases["crash (default)"].outcome, "fail");
    EXPECT_NE(cases["crash (default)"].message.find("exit status 5"), std::string::npos)
        << cases["crash (default)"].message;
    EXPECT_EQ(cases["slow (default)"].outcome, "fail");
    EXPECT_NE(cases["slow (default)"].message.find("did not end within 0.5 s"), std::string::npos)
        << cases["slow (default)"].message;
}

TEST_F(CommandTest, AStopSignalEndsTheSuiteAfterItsReports) {
    hosttest::TempDir dir;
    hosttest::WriteFile(dir / "t.test.toml",
                        "app = \"velkar_02\"\nscreen = \"48x60\"\n"
                        "[[test]]\nname = \"slow\"\nkeys = \"frames 100000000\"\n"
                        "[[test]]\nname = \"later\"\nkeys = \"frames 1; shot a.png\"\n");
    // velkar test in the background, SIGTERM once its first run has started; what it exits with.
    std::string script =
        "cd " + host::ShellQuoted(dir.path()) + " || exit 1; " + host::ShellQuoted(VELKAR_PROGRAM) +
        " test t.test.toml -j 1 --junit j.xml --out o >out.txt 2>err.txt & pid=$!; "
        "for i in $(seq 600); do [ -e o/slow/default/errors.txt ] && break; sleep 0.05; done; "
        "kill -TERM $pid; wait $pid; echo $? >status.txt";
    ASSERT_EQ(std::system(("bash -c " + host::ShellQuoted(script)).c_str()), 0);
    EXPECT_EQ(hosttest::ReadFile(dir / "status.txt"), "143\n")
        << hosttest::ReadFile(dir / "err.txt");
    EXPECT_NE(hosttest::ReadFile(dir / "err.txt").find("velkar test was stopped by SIGTERM"),
              std::string::npos);
    // The report of what was done: the run cut short is an error, the one not made is left out.
    std::map<std::string, suitetest::Case> cases = ReadJUnit(dir / "j.xml");
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(cases["slow (default)"].outcome, "error");
    EXPECT_EQ(cases["slow (default)"].message, "velkar test was interrupted before the run ended");
}

TEST_F(CommandTest, OnATerminalAProgressLine) {
    // script(1) gives velkar test a terminal: the progress line is redrawn in place, the result
    // of a run that did not pass comes on a line of its own, the summary last.
    std::string command = host::ShellQuoted(VELKAR_PROGRAM) +
                          " test cube.test.toml --only pass --only fail --out tty-out";
    std::string line = "cd " + host::ShellQuoted(S().dir()) + " && script -qec " +
                       host::ShellQuoted(command) + " /dev/null >tty.txt 2>&1 </dev/null";
    int raw = std::system(line.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 4);
    std::string screen = hosttest::ReadFile(S() / "tty.txt");
    EXPECT_NE(screen.find("\r\033[Kvelkar: 2 of 2 done: 1 passed, 1 failed"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("\r\033[Kvelkar: fail fail (default): "), std::string::npos) << screen;
    EXPECT_NE(screen.find("velkar: 1 passed, 1 failed (2 runs of 2 tests in "), std::string::npos)
        << screen;
}

}  // namespace
