// test_runner_test.cpp - test side: what velkar test's runner says: the progress line, the
// counts of the summary, the suite's exit status from its outcomes, and the velkar run it makes
// of a test on a device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/platform/cpu_share.h"
#include "host/program/suite/test_runner.h"
#include "test_files.h"

namespace {

// The time left is the average time per finished run times the runs still to go: 10 of 40 done in
// 2 s gives 2.0 * 30 / 10 = 6 s. Long estimates are given in minutes: 40 * 99 / 1 = 3960 s is 66
// min. With nothing done there is no average to go by, and with everything done nothing is left,
// so both of those lines end after the counts. An estimate of 0.6 s is shown as 1 s.
TEST(TestRunner, ProgressLine) {
    struct Case {
        size_t done, total, passed, failed;
        double elapsed;
        const char* line;
    };
    for (const Case& c :
         {Case{0, 40, 0, 0, 0.0, "0 of 40 done: 0 passed, 0 failed"},
          Case{10, 40, 9, 1, 2.0, "10 of 40 done: 9 passed, 1 failed, about 6 s left"},
          Case{1, 3, 1, 0, 0.3, "1 of 3 done: 1 passed, 0 failed, about 1 s left"},
          Case{1, 100, 0, 1, 40.0, "1 of 100 done: 0 passed, 1 failed, about 66 min left"},
          Case{40, 40, 38, 2, 9.0, "40 of 40 done: 38 passed, 2 failed"}})
        EXPECT_EQ(host::ProgressLine(c.done, c.total, c.passed, c.failed, c.elapsed), c.line);
}

// Fills in just the outcome and leaves the other fields at their defaults, which is enough because
// the counts and the exit status are worked out from outcomes.
std::vector<host::TestResult> Results(const std::vector<host::Outcome>& outcomes) {
    std::vector<host::TestResult> results;
    for (host::Outcome o : outcomes) {
        host::TestResult r;
        r.outcome = o;
        results.push_back(r);
    }
    return results;
}

// An error outranks failures: any Error gives status 1, otherwise a Fail or an XPass gives 4, and
// anything else, an empty suite included, gives 0. An XPass counts against the suite because a
// test marked as expected to fail has passed.
TEST(TestRunner, CountsAndExitStatus) {
    using O = host::Outcome;
    struct Case {
        std::vector<O> outcomes;
        const char* counts;
        int status;
    };
    // Passed and failed are printed even at zero, while the other outcomes appear only when there
    // are some. Error takes a plural (1 error, 2 errors); xfailed, xpassed and skipped do not
    // change.
    for (const Case& c :
         {Case{{}, "0 passed, 0 failed", 0}, Case{{O::Pass, O::Pass}, "2 passed, 0 failed", 0},
          Case{{O::Pass, O::XFail, O::Skip}, "1 passed, 0 failed, 1 xfailed, 1 skipped", 0},
          Case{{O::Pass, O::Fail}, "1 passed, 1 failed", 4},
          Case{{O::XPass}, "0 passed, 0 failed, 1 xpassed", 4},
          Case{{O::Fail, O::Error}, "0 passed, 1 failed, 1 error", 1},
          Case{{O::Error, O::Error, O::Fail, O::XPass},
               "0 passed, 1 failed, 1 xpassed, 2 errors",
               1}}) {
        std::vector<host::TestResult> results = Results(c.outcomes);
        EXPECT_EQ(host::OutcomeCounts(results), c.counts);
        EXPECT_EQ(host::SuiteExitStatus(results), c.status) << c.counts;
    }
    // Names must survive the trip to text and back. Starting from Pass means that, for the other
    // outcomes, a conversion which returned true without writing its result would be noticed.
    for (O o : {O::Pass, O::Fail, O::XFail, O::XPass, O::Error, O::Skip}) {
        O back = O::Pass;
        ASSERT_TRUE(host::OutcomeFromName(host::OutcomeName(o), &back));
        EXPECT_EQ(back, o);
    }
    O none;
    // The word used in the summary is not the name of an outcome, so the two spellings cannot be
    // swapped.
    EXPECT_FALSE(host::OutcomeFromName("passed", &none));
}

// The cores are divided by the number of runs that can really go at once, the smaller of jobs and
// runs, rounded down: 15 cores with 4 jobs give 3, and 15 jobs with only 6 runs give 15 / 6 = 2.
// The share is at least 1 (2 cores, 4 jobs), and with no runs at all it is the whole machine
// instead of a division by zero.
TEST(TestRunner, EachRunsShareOfTheCores) {
    struct Case {
        int cores, jobs;
        size_t runs;
        int share;
    };
    for (const Case& c :
         {Case{15, 15, 100, 1}, Case{15, 1, 100, 15}, Case{15, 4, 100, 3}, Case{15, 15, 6, 2},
          Case{16, 8, 2, 8}, Case{2, 4, 10, 1}, Case{1, 1, 1, 1}, Case{8, 3, 0, 8}})
        EXPECT_EQ(host::RunShare(c.cores, c.jobs, c.runs), c.share)
            << c.cores << " cores, -j " << c.jobs << ", " << c.runs << " runs";
}

TEST(TestRunner, TheRunOfATestOnADevice) {
    host::TestDefinition t;
    t.name = "spin";
    t.screen = "88x110";
    t.depth = 32;
    t.keys = "frames 2; shot a.png";
    t.script = "/defs/spin.script";
    t.frames = 30;
    host::TestRun run;
    // The run holds a pointer to the definition, not a copy, so t has to outlive run.
    run.test = &t;
    // The first value is the option passed after --device, the second the short label used in
    // names and folders.
    run.device = {"/defs/phone.toml", "phone"};
    host::RunFolder folder{"out/test/spin/phone"};
    std::vector<std::string> args =
        host::RunArguments(run, "/bin/velkar", "/apps/velkar_02", folder);
    // The whole vector is compared, so the order of the arguments counts as well. --strict appears
    // although the test did not set it, so strict is on by default. The log and both traces go
    // into the run's own folder, which keeps parallel runs from writing over each other.
    EXPECT_EQ(args, (std::vector<std::string>{"/bin/velkar",
                                              "run",
                                              "/apps/velkar_02",
                                              "--no-config",
                                              "--headless",
                                              "--virtual-time",
                                              "--strict",
                                              "--device",
                                              "/defs/phone.toml",
                                              "--screen",
                                              "88x110",
                                              "--depth",
                                              "32",
                                              "--script",
                                              "/defs/spin.script",
                                              "--keys",
                                              "frames 2; shot a.png",
                                              "--frames",
                                              "30",
                                              "--out",
                                              "out/test/spin/phone",
                                              "--log",
                                              "out/test/spin/phone/log.txt",
                                              "--event-trace",
                                              "out/test/spin/phone/events.txt",
                                              "--gl-trace",
                                              "out/test/spin/phone/gl-trace.txt"}));
    // Not strict, the default handset, nothing but keys.
    host::TestDefinition plain;
    // Keys left unset must leave their option out altogether: no --device, --screen, --depth,
    // --script or --frames, rather than one with an empty or zero value.
    plain.keys = "frames 1";
    plain.strict = false;
    host::TestRun other;
    other.test = &plain;
    args = host::RunArguments(other, "velkar", "app", host::RunFolder{"o"});
    EXPECT_EQ(args, (std::vector<std::string>{"velkar", "run", "app", "--no-config", "--headless",
                                              "--virtual-time", "--keys", "frames 1", "--out", "o",
                                              "--log", "o/log.txt", "--event-trace", "o/events.txt",
                                              "--gl-trace", "o/gl-trace.txt"}));
}

// The runs are given their share of the cores in the environment: a stand-in for velkar that
// writes down what it was given, six runs three at a time.
TEST(TestRunner, EachRunIsGivenItsShare) {
    hosttest::TempDir dir;
    // The loop shifts arguments away until --out is first, so $2 is then the run's folder. The
    // shell's redirection does not create folders, so RunSuite must have made that folder before
    // it starts the program.
    hosttest::WriteFile(dir / "fake-velkar",
                        "#!/bin/sh\nwhile [ \"$1\" != --out ]; do shift; done\n"
                        "echo \"$VELKAR_CPU_SHARE\" >\"$2/share.txt\"\n");
    // The script needs its execute bit to be started as a program.
    chmod((dir / "fake-velkar").c_str(), 0755);
    // Six tests without devices make six runs, and their distinct names give each its own folder
    // and share.txt.
    std::vector<host::TestDefinition> tests(6);
    for (size_t i = 0; i < tests.size(); ++i) {
        tests[i].name = "t" + std::to_string(i);
        tests[i].app = VELKAR_02_APP_DIR;
        tests[i].expect = dir / "expect";
    }
    host::SuiteOptions options;
    options.program = dir / "fake-velkar";
    options.outDir = dir / "out";
    options.jobs = 3;
    // Starts at a value other than the expected 0, so the check below proves that RunSuite wrote
    // it.
    int stopped = -1;
    hosttest::TempDir quiet;
    // Takes what RunSuite prints, keeping it out of the test's own output. It can be closed only
    // once RunSuite has returned.
    FILE* err = std::fopen((quiet / "err.txt").c_str(), "w");
    std::vector<host::TestResult> results =
        host::RunSuite(host::ExpandRuns(tests), options, err, &stopped);
    std::fclose(err);
    EXPECT_EQ(stopped, 0);
    ASSERT_EQ(results.size(), 6u);
    // Worked out with RunShare because the number of cores depends on the machine: six runs, three
    // at a time, on 8 cores would get 8 / 3 = 2. The newline is the one echo adds.
    std::string share = std::to_string(host::RunShare(host::UsableCores(), 3, 6)) + "\n";
    for (const host::TestResult& r : results) {
        // A test without devices runs under the label default, which is why that folder appears in
        // the path.
        EXPECT_EQ(hosttest::ReadFile(dir / "out/" + r.test + "/default/share.txt"), share)
            << r.test;
        // It wrote no picture: a failure that says so.
        EXPECT_EQ(r.outcome, host::Outcome::Fail) << r.message;
        EXPECT_NE(r.message.find("the run made no picture"), std::string::npos) << r.message;
    }
}

}  // namespace
