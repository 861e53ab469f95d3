// run_loop_test.cpp - test side: the run loop with a window presenter, faked.
//
// A window supplies keys, suspend, resume, screenshots and quit, and the loop must deliver each
// while time passes, on the real clock (the window's default) and on the virtual one. The SDL2
// window stands on the same interface.
#include <deque>
#include <sstream>

#include "host/presenters/presenter.h"
#include "host/presenters/png_writer.h"
#include "host/session/input_history.h"
#include "host/session/run_loop.h"
#include "host_test_util.h"

namespace {

using hosttest::CountOf;

// Plays a fixed queue of input into the loop through waitInput and records what the loop hands
// back, for the tests to read after the run. It never sleeps, so the loop gets control back at
// once whatever timeout it asks for.
class FakeWindow : public host::Presenter {
  public:
    explicit FakeWindow(std::deque<host::InputEvent> input, bool quitAtEnd = true)
        : input_(std::move(input)), quitAtEnd_(quitAtEnd) {}
    bool open(const host::RunPlan&, std::string*) override { return true; }
    void present(const host::ScreenView& screen, uint64_t frame) override {
        ++presents;
        lastFrame = frame;
        lastWidth = screen.width;
    }
    void finish(const host::ScreenView&, uint64_t frame) override { finishedAt = frame; }
    bool interactive() const override { return true; }
    void waitInput(int timeoutMs, std::vector<host::InputEvent>& events) override {
        ++waits;
        maxTimeout = std::max(maxTimeout, timeoutMs);
        // One event every few waits, so that frames pass between them; then quit.
        if (++calls_ % 4) return;
        // Reached on calls 4, 8, 12 and so on. The six events of Input() therefore arrive on calls
        // 4 to 24 and the quit on call 28. If the loop kept asking, the quit would be repeated on
        // every fourth call.
        if (input_.empty()) {
            if (quitAtEnd_) events.push_back({host::InputKind::Quit, 0});
            return;
        }
        events.push_back(input_.front());
        input_.pop_front();
    }

    int presents = 0, waits = 0, maxTimeout = 0, lastWidth = 0;
    // finishedAt starts at a value no run reaches, so a run that never calls finish cannot pass
    // for one that ended at frame 0.
    uint64_t lastFrame = 0, finishedAt = UINT64_MAX;

  private:
    std::deque<host::InputEvent> input_;
    bool quitAtEnd_;
    int calls_ = 0;
};

// The order matters: the second key falls between suspend and resume, and the screenshot comes
// after the resume, when the program runs again.
std::deque<host::InputEvent> Input() {
    using host::InputKind;
    return {{InputKind::KeyDown, 0xE028}, {InputKind::KeyUp, 0xE028},
            {InputKind::Suspend, 0},      {InputKind::KeyDown, 0xE029},  // while suspended: dropped
            {InputKind::Resume, 0},       {InputKind::Screenshot, 0}};
}

class WindowLoop : public ::testing::TestWithParam<host::RunClock> {};

TEST_P(WindowLoop, InputIsDeliveredUntilQuit) {
    hosttest::TempDir dir;
    auto options = hosttest::Quiet();
    host::RunPlan plan;
    plan.clock = GetParam();
    // Screenshots are written here, so each run starts numbering in an empty directory.
    plan.outDir = dir.path();
    FakeWindow window(Input());
    // A plain pointer to a local. The window is declared before the session, so it is destroyed
    // after it and the pointer stays good for the session's whole life.
    options.frames = &window;
    auto s = hosttest::Open(hosttest::Spine(), options, plan);
    ASSERT_TRUE(s);
    host::RunResult result = host::RunSession(*s);
    EXPECT_TRUE(result.ok) << result.error;
    const auto& log = s->logLines();
    EXPECT_EQ(CountOf(log, "spine suspend"), 1);
    EXPECT_EQ(CountOf(log, "spine resume"), 1);
    EXPECT_GE(CountOf(log, "spine key 0xE028"), 3);  // 7: press and its EvtKey
    EXPECT_EQ(CountOf(log, "spine key 0xE029"), 0);  // 8 came while suspended
    ASSERT_EQ(result.shots.size(), 1u);
    EXPECT_EQ(result.shots[0], dir / "velkar_spine-shot-1.png");
    EXPECT_TRUE(std::filesystem::exists(result.shots[0]));
    EXPECT_TRUE(s->stopRequested());
    EXPECT_GT(window.presents, 1);
    EXPECT_EQ(window.lastWidth, 176);
    // finish must be told the final frame count, not merely the last frame that was presented.
    EXPECT_EQ(window.finishedAt, s->framesSwapped());
    EXPECT_LE(window.maxTimeout, 100);  // input is never left waiting long
    s->stop();
    // Checked after stop(), when the session must have nothing left on its list of held things.
    EXPECT_TRUE(s->held().empty());
}

INSTANTIATE_TEST_SUITE_P(Clocks, WindowLoop,
                         ::testing::Values(host::RunClock::Real, host::RunClock::Virtual),
                         [](const auto& test) {
                             return test.param == host::RunClock::Real ? "Real" : "Virtual";
                         });

TEST(WindowLoopScript, TheEndOfTheScriptEndsAWindowRun) {
    auto options = hosttest::Quiet();
    host::RunPlan plan;
    plan.clock = host::RunClock::Real;
    plan.keys = "frames 3; tap 1";
    // No input and no quit: only the end of the script can end this run, and without that the test
    // would hang.
    FakeWindow window({}, false);
    options.frames = &window;
    auto s = hosttest::Open(hosttest::Spine(), options, plan);
    ASSERT_TRUE(s);
    host::RunResult result = host::RunSession(*s);
    EXPECT_TRUE(result.ok);
    // A single tap of 1 makes three log lines with its code.
    EXPECT_EQ(CountOf(s->logLines(), "spine key 0xE022"), 3);
    // Three frames waited for by the script, and at least one more for the tap.
    EXPECT_GE(s->framesSwapped(), 4u);
}

TEST(WindowLoopScreenshots, TakeTheNextFreeNumberAndNeverOverwrite) {
    hosttest::TempDir dir;
    // Numbers 1 and 3 are taken, with a gap between them. The three screenshots must fill the gap
    // first and then go on past 3, giving 2, 4 and 5.
    hosttest::WriteFile(dir / "velkar_spine-shot-1.png", "an earlier run's");
    hosttest::WriteFile(dir / "velkar_spine-shot-3.png", "another");
    auto options = hosttest::Quiet();
    using host::InputKind;
    FakeWindow window(
        {{InputKind::Screenshot, 0}, {InputKind::Screenshot, 0}, {InputKind::Screenshot, 0}});
    options.frames = &window;
    host::RunPlan plan;
    plan.outDir = dir.path();
    auto s = hosttest::Open(hosttest::Spine(), options, plan);
    ASSERT_TRUE(s);
    host::RunResult result = host::RunSession(*s);
    EXPECT_EQ(result.shots, (std::vector<std::string>{dir / "velkar_spine-shot-2.png",
                                                      dir / "velkar_spine-shot-4.png",
                                                      dir / "velkar_spine-shot-5.png"}));
    EXPECT_EQ(hosttest::ReadFile(dir / "velkar_spine-shot-1.png"), "an earlier run's");
    EXPECT_EQ(hosttest::ReadFile(dir / "velkar_spine-shot-3.png"), "another");
    for (const std::string& shot : result.shots) {
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        // Decoding each file shows that it is a whole PNG and not just a reserved name.
        EXPECT_TRUE(host::ReadPng(shot, &w, &h, &rgb)) << shot;
    }
    s->stop();
}

// A window told when the run replays earlier input (its pictures then are nobody's: the sink
// of the applet's process hands none over).
class ReplayWatcher : public FakeWindow {
  public:
    // With an empty queue the window quits on its fourth wait, so the run ends soon after the
    // replay.
    ReplayWatcher() : FakeWindow({}, true) {}
    void present(const host::ScreenView& screen, uint64_t frame) override {
        FakeWindow::present(screen, frame);
        if (on) ++presentsWhileReplaying;
    }
    void replaying(bool now) override {
        // Only changes count. Both tests compare the new state with the old one, so on must be
        // updated last; a repeated call with the same value changes nothing. framesAtEnd keeps the
        // last frame presented when the replay ended.
        if (now && !on) ++replays;
        if (!now && on) framesAtEnd = lastFrame;
        on = now;
    }
    bool on = false;
    int replays = 0, presentsWhileReplaying = 0;
    uint64_t framesAtEnd = 0;
};

TEST(WindowLoopReplay, ThePlansEarlierInputIsReplayedAndToldThenTheRunGoesOn) {
    hosttest::MemoryFile history;
    auto options = hosttest::Quiet();
    host::RunPlan plan;
    plan.clock = host::RunClock::Paced;
    // Waits add up on the run's clock: the tap falls at 40 ms and the press at 40 + 250 = 290 ms,
    // the times looked for in the history below. The 30 frames after it put the replay's end at
    // 290 ms or later.
    plan.replayInput = "wait 40\ntap 1\nwait 250\npress 2\nframes 30\n";
    ReplayWatcher window;
    options.frames = &window;
    // The session writes to this file during the run, so history is declared first and outlives
    // it.
    options.history = history.get();
    auto s = hosttest::Open(hosttest::Spine(), options, plan);
    ASSERT_TRUE(s);
    host::RunResult result = host::RunSession(*s);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(window.replays, 1);
    EXPECT_GT(window.presents, 0);
    EXPECT_EQ(CountOf(s->logLines(), "spine key 0xE022"), 3);  // the tap, replayed
    // The history: each replayed input with its time, the replay's end, then nothing live (the
    // fake window gives no input before it quits).
    std::vector<std::string> lines;
    std::istringstream text(history.text());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << history.text();
    EXPECT_EQ(lines[0].rfind("replay 40 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" tap 1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("replay 290 ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" press 2"), std::string::npos) << lines[1];
    host::HistoryLine end;
    ASSERT_TRUE(host::ParseHistoryLine(lines[2], &end)) << lines[2];
    EXPECT_EQ(end.kind, host::HistoryLine::Kind::Replayed);
    // The end line must name the same frame the window had reached when it was told the replay was
    // over.
    EXPECT_EQ(end.entry.frame, window.framesAtEnd);
    EXPECT_GE(end.entry.ms, 290u);
    s->stop();
}

}  // namespace
