// plan_run_test.cpp - test side: a run's plan completed for its app and where its frames go:
// the clock each combination of options gets, the headless frame limit, the script read, and
// what --record refuses in a window.
#include "host/program/plan_run.h"
#include "host_test_util.h"

namespace {

using host::RunClock;

// One set of options and the clock and frame limit expected from it. The last three fields have
// defaults, so a case that does not need them can leave them out; their order matters because the
// cases fill them by position.
struct ClockCase {
    // Becomes part of the test's name through the lambda at the end of the suite, so it may hold
    // only letters, digits and underscores and must be unique.
    const char* name;
    bool window, realTime, virtualTime;
    const char* record;
    const char* keys;
    uint64_t frames;
    RunClock clock;
    uint64_t maxFrames;  // what the plan ends up with
    bool watch = false;
    const char* restore = "";
    uint64_t snapshotAt = 0;
};

class PlanRunClock : public ::testing::TestWithParam<ClockCase> {};

// The case is copied into a RunConfig and PlanRun does the deciding. The window flag is passed
// apart from the configuration, as where the frames go is not one of its options here.
TEST_P(PlanRunClock, FollowsWhereTheFramesGoAndWhatWasAsked) {
    const ClockCase& c = GetParam();
    host::RunConfig config;
    config.realTime = c.realTime;
    config.virtualTime = c.virtualTime;
    config.plan.recordFile = c.record;
    config.plan.keys = c.keys;
    config.plan.maxFrames = c.frames;
    config.watch = c.watch;
    config.restoreFile = c.restore;
    config.plan.snapshotFrame = c.snapshotAt;
    host::RunPlan plan;
    std::string error;
    ASSERT_TRUE(host::PlanRun(config, hosttest::Spine(), c.window, &plan, &error)) << error;
    EXPECT_EQ(plan.clock, c.clock);
    EXPECT_EQ(plan.maxFrames, c.maxFrames);
    EXPECT_EQ(plan.app.name, "velkar_spine");
}

// Headless runs take the virtual clock unless real time is asked for, and windows the real one
// unless virtual time is. Recording, watching, restoring or a snapshot makes a window paced but
// leaves a headless run virtual. The default frame limit applies to a headless run with neither
// keys nor a limit of its own; 0 means none.
INSTANTIATE_TEST_SUITE_P(
    Options, PlanRunClock,
    ::testing::Values(
        ClockCase{"Headless", false, false, false, "", "", 0, RunClock::Virtual,
                  host::kDefaultHeadlessFrames},
        ClockCase{"HeadlessRealTime", false, true, false, "", "", 0, RunClock::Real,
                  host::kDefaultHeadlessFrames},
        ClockCase{"HeadlessWithALimit", false, false, false, "", "", 7, RunClock::Virtual, 7},
        ClockCase{"HeadlessScriptHasNoLimit", false, false, false, "", "tap 1", 0,
                  RunClock::Virtual, 0},
        ClockCase{"HeadlessRecordStaysVirtual", false, false, false, "r.txt", "", 0,
                  RunClock::Virtual, host::kDefaultHeadlessFrames},
        ClockCase{"Window", true, false, false, "", "", 0, RunClock::Real, 0},
        ClockCase{"WindowVirtualTime", true, false, true, "", "", 0, RunClock::Virtual, 0},
        ClockCase{"WindowRecordIsPaced", true, false, false, "r.txt", "", 0, RunClock::Paced, 0},
        ClockCase{"WindowWatchIsPaced", true, false, false, "", "", 0, RunClock::Paced, 0, true},
        ClockCase{"WindowRestoreIsPaced", true, false, false, "", "", 0, RunClock::Paced, 0,
                  false, "s.txt"},
        ClockCase{"WindowSnapshotIsPaced", true, false, false, "", "", 0, RunClock::Paced, 0,
                  false, "", 40},
        ClockCase{"HeadlessRestoreStaysVirtual", false, false, false, "", "", 0,
                  RunClock::Virtual, host::kDefaultHeadlessFrames, false, "s.txt"}),
    [](const auto& test) { return std::string(test.param.name); });

// PlanRun stores the file's text, and ParsePlanScript later joins it with the keys. The file's two
// commands come first and the one from --keys last, which makes three, and each remembers its
// source for error messages.
TEST(PlanRun, TheScriptFileIsReadIntoThePlan) {
    hosttest::TempDir dir;
    hosttest::WriteFile(dir / "s.txt", "frames 2\ntap up\n");
    host::RunConfig config;
    config.plan.scriptSource = dir / "s.txt";
    config.plan.keys = "tap 1";
    host::RunPlan plan;
    std::string error;
    ASSERT_TRUE(host::PlanRun(config, hosttest::Spine(), false, &plan, &error)) << error;
    EXPECT_EQ(plan.scriptText, "frames 2\ntap up\n");
    host::Script script;
    ASSERT_TRUE(host::ParsePlanScript(plan, &script, &error)) << error;
    ASSERT_EQ(script.commands.size(), 3u);
    EXPECT_EQ(script.commands[0].source, dir / "s.txt");
    EXPECT_EQ(script.commands[2].source, "--keys");
}

// PlanRun itself must fail in these cases, even for a mere syntax error, so a bad script is found
// before the run starts.
TEST(PlanRun, AScriptThatCannotBeReadOrParsedIsOneError) {
    hosttest::TempDir dir;
    hosttest::WriteFile(dir / "bad.txt", "frames 2\njump\n");
    for (auto [file, keys, wanted] :
         {std::tuple{dir / "none.txt", "", "velkar: cannot read the script " + dir / "none.txt"},
          std::tuple{dir / "bad.txt", "", "velkar: " + dir / "bad.txt" + " line 2: "},
          std::tuple{std::string(), "frames 1; fly", std::string("velkar: --keys line 2: ")}}) {
        host::RunConfig config;
        config.plan.scriptSource = file;
        config.plan.keys = keys;
        host::RunPlan plan;
        std::string error;
        EXPECT_FALSE(host::PlanRun(config, hosttest::Spine(), false, &plan, &error));
        // Searching backwards from position 0 can match at the start alone, so this checks a
        // prefix and leaves the rest of the parser's wording free.
        EXPECT_EQ(error.rfind(wanted, 0), 0u) << error;
    }
}

// One configuration is changed step by step, and the record file stays set from the second check
// on. Real time has to be switched off again before the keys are added, or the clock error could
// answer for the script.
TEST(PlanRun, RecordInAWindowRefusesTheRealClockAndAScript) {
    host::RunConfig config;
    EXPECT_EQ(host::CheckRecordRequest(config, true), "");
    config.plan.recordFile = "r.txt";
    EXPECT_EQ(host::CheckRecordRequest(config, true), "");
    // The same request is accepted headless, as the refusals concern a window, where it is the
    // keyboard that gets recorded.
    EXPECT_EQ(host::CheckRecordRequest(config, false), "");
    config.realTime = true;
    EXPECT_EQ(host::CheckRecordRequest(config, true),
              "velkar: --record in a window runs on the virtual clock, not --real-time");
    EXPECT_EQ(host::CheckRecordRequest(config, false), "") << "headless records the script as run";
    config.realTime = false;
    config.plan.keys = "tap 1";
    EXPECT_EQ(host::CheckRecordRequest(config, true),
              "velkar: --record in a window records the keyboard; run the script headless");
}

}  // namespace
