// timers_test.cpp - test side: the shell's one-shot timers on the virtual clock.
//
// A pair of callback and user pointer names one timer (set again: replaced); cancelling with no
// callback drops every timer of the user pointer; timers fire at exactly their due time, in
// order; and none survives the applet, not even one whose user pointer is not the applet.
#include <random>

#include "host/platform/timers.h"
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

using hosttest::Open;
using hosttest::Spine;

struct Fired {
    std::vector<std::pair<std::string, uint64_t>> calls;
    host::Session* session = nullptr;
};
Fired* fired = nullptr;

struct Tag {
    const char* name;
};

void CallbackA(void* user) {
    fired->calls.emplace_back(std::string("A:") + static_cast<Tag*>(user)->name,
                              fired->session->now());
}
void CallbackB(void* user) {
    fired->calls.emplace_back(std::string("B:") + static_cast<Tag*>(user)->name,
                              fired->session->now());
}

class Timers : public ::testing::Test {
  protected:
    void SetUp() override {
        s_ = Open(Spine());  // not started: only the test's timers are armed
        ASSERT_TRUE(s_);
        log_.session = s_.get();
        fired = &log_;
    }
    void TearDown() override { fired = nullptr; }
    int set(int32_t ms, TimerCallback cb, Tag* user) {
        return Shell_SetTimer(host::SessionTesting(*s_).shell(), ms, cb, user);
    }
    int cancel(TimerCallback cb, Tag* user) { return Shell_CancelTimer(host::SessionTesting(*s_).shell(), cb, user); }
    std::vector<std::pair<std::string, uint64_t>> calls() const { return log_.calls; }

    std::unique_ptr<host::Session> s_;
    Fired log_;
    Tag one{"1"}, two{"2"};
};

using Calls = std::vector<std::pair<std::string, uint64_t>>;

TEST_F(Timers, SettingTheSamePairAgainReplacesIt) {
    EXPECT_EQ(set(10, CallbackA, &one), StatusSuccess);
    EXPECT_EQ(set(30, CallbackA, &one), StatusSuccess);
    EXPECT_EQ(s_->timersArmed(), 1u);
    s_->advance(100);
    EXPECT_EQ(calls(), (Calls{{"A:1", 30}}));
    EXPECT_EQ(s_->now(), 100u);
}

TEST_F(Timers, FireInDueOrderAndInSettingOrderWhenDueTogether) {
    set(20, CallbackB, &one);
    set(5, CallbackA, &two);
    set(20, CallbackA, &one);
    set(0, CallbackB, &two);
    s_->advance(19);
    EXPECT_EQ(calls(), (Calls{{"B:2", 0}, {"A:2", 5}}));
    s_->advance(1);
    EXPECT_EQ(calls(), (Calls{{"B:2", 0}, {"A:2", 5}, {"B:1", 20}, {"A:1", 20}}));
    EXPECT_EQ(s_->timersArmed(), 0u);
}

TEST_F(Timers, CancelWithoutCallbackDropsEveryTimerOfTheUserPointer) {
    set(10, CallbackA, &one);
    set(10, CallbackB, &one);
    set(10, CallbackA, &two);
    EXPECT_EQ(cancel(nullptr, &one), StatusSuccess);
    EXPECT_EQ(s_->timersArmed(), 1u);
    s_->advance(50);
    EXPECT_EQ(calls(), (Calls{{"A:2", 10}}));
}

TEST_F(Timers, CancelWithCallbackDropsThatPairOnly) {
    set(10, CallbackA, &one);
    set(10, CallbackB, &one);
    cancel(CallbackA, &one);
    s_->advance(50);
    EXPECT_EQ(calls(), (Calls{{"B:1", 10}}));
}

TEST_F(Timers, NegativeDelayIsNowAndNoCallbackIsRefused) {
    EXPECT_EQ(set(-5, CallbackA, &one), StatusSuccess);
    EXPECT_NE(set(5, nullptr, &one), StatusSuccess);
    s_->advance(0);
    EXPECT_EQ(calls(), (Calls{{"A:1", 0}}));
}

TEST(TimersVirtualTime, TheSpineTicksExactlyEveryFiveMilliseconds) {
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    s->start();  // draws at once and arms 5 ms on
    EXPECT_EQ(s->framesSwapped(), 1u);
    EXPECT_EQ(s->now(), 0u);
    s->advance(4);
    EXPECT_EQ(s->framesSwapped(), 1u);
    s->advance(1);
    EXPECT_EQ(s->framesSwapped(), 2u);
    EXPECT_EQ(s->runFrames(10), 10u);
    EXPECT_EQ(s->now(), 55u);  // a frame costs no virtual time
    s->advance(1000);
    EXPECT_EQ(s->framesSwapped(), 212u);
    EXPECT_EQ(s->now(), 1055u);
}

TEST(TimersVirtualTime, LimitsStopAdvanceAndRunFrames) {
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    s->setLimits(7, 0);
    s->start();
    EXPECT_EQ(s->runFrames(100), 6u);
    EXPECT_TRUE(s->stopRequested());
    auto t = Open(Spine());
    t->setLimits(0, 23);
    t->start();
    t->advance(1000);
    EXPECT_EQ(t->now(), 23u);
    EXPECT_EQ(t->framesSwapped(), 5u);  // 0, 5, 10, 15, 20
}

TEST(TimersVirtualTime, AnAppletThatNeverLetsTimePassStopsTheRun) {
    // After key select the probe re-arms a 0 ms timer for ever: on the virtual clock the run
    // would stay at one instant; the host stops it instead of hanging, in both kinds of run.
    for (bool frames : {false, true}) {
        auto s = Open(hosttest::Probe());
        ASSERT_TRUE(s);
        s->start();
        s->advance(10);
        uint64_t before = s->now();
        s->press(KeySelect);
        if (frames)
            s->runFrames(1000);
        else
            s->advance(1000);
        EXPECT_TRUE(s->stopRequested()) << (frames ? "runFrames" : "advance");
        EXPECT_EQ(s->now(), before) << "time moved on past the spinning instant";
        s->stop();
    }
}

TEST(TimersAtRelease, NoTimerOutlivesTheApplet) {
    // The probe arms a timer whose user pointer is not the applet: the frame's release does
    // not cancel it, the host must drop it, or its callback would run in an unloaded module.
    auto s = Open(hosttest::Probe());
    ASSERT_TRUE(s);
    s->start();
    s->advance(20);
    EXPECT_EQ(hosttest::CountOf(s->logLines(), "probe stray tick"), 2);
    EXPECT_EQ(s->timersArmed(), 2u);  // the frame tick and the stray one
    s->stop();
    EXPECT_EQ(s->timersArmed(), 0u);
    s->advance(100);
    EXPECT_EQ(s->runFrames(5), 0u);
    EXPECT_EQ(hosttest::CountOf(s->logLines(), "probe stray tick"), 2);
    EXPECT_NE(Shell_SetTimer(host::SessionTesting(*s).shell(), 5, CallbackA, nullptr), StatusSuccess);
}

TEST(TimersRealTime, RealClockFiresTheSameTicks) {
    host::RunPlan plan;
    plan.clock = host::RunClock::Real;
    auto s = Open(Spine(), hosttest::Quiet(), plan);
    ASSERT_TRUE(s);
    s->start();
    EXPECT_EQ(s->runFrames(3), 3u);
    EXPECT_EQ(s->framesSwapped(), 4u);
    EXPECT_GE(s->now(), 15u);  // three intervals of 5 ms have passed at least
}

// The queue against the plainest model of the same rules (a list searched and shifted on every
// call): a seeded run of sets, replacements, cancels with and without a callback and firings
// fires the same timers in the same order.
class ModelQueue {
  public:
    void set(uint64_t due, TimerCallback cb, void* user) {
        cancel(cb, user);
        timers_.push_back(host::Timer{due, serial_++, cb, user});
    }
    void cancel(TimerCallback cb, void* user) {
        std::vector<host::Timer> kept;
        for (const host::Timer& t : timers_)
            if (!(t.user == user && (!cb || t.callback == cb))) kept.push_back(t);
        timers_.swap(kept);
    }
    bool takeDue(uint64_t now, host::Timer& out) {
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (best == timers_.end() || it->due < best->due ||
                (it->due == best->due && it->serial < best->serial))
                best = it;
        if (best == timers_.end() || best->due > now) return false;
        out = *best;
        timers_.erase(best);
        return true;
    }
    size_t size() const { return timers_.size(); }

  private:
    std::vector<host::Timer> timers_;
    uint64_t serial_ = 1;
};

TEST(TimerQueue, FiresAsThePlainModelDoesOverAMixOfEveryOperation) {
    const TimerCallback callbacks[] = {CallbackA, CallbackB};
    static Tag users[6] = {{"0"}, {"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        host::TimerQueue queue;
        ModelQueue model;
        uint64_t now = 0;
        for (int step = 0; step < 20000; ++step) {
            TimerCallback cb = callbacks[random() % 2];
            void* user = &users[random() % 6];
            switch (random() % 6) {
            case 0:
            case 1:
            case 2: {
                uint64_t due = now + random() % 8;  // many due at the same time
                ASSERT_TRUE(queue.set(due, cb, user));
                model.set(due, cb, user);
                break;
            }
            case 3:
                queue.cancel(cb, user);
                model.cancel(cb, user);
                break;
            case 4:
                queue.cancel(nullptr, user);
                model.cancel(nullptr, user);
                break;
            default: {
                now += random() % 3;
                host::Timer got, want;
                for (;;) {
                    bool taken = queue.takeDue(now, got);
                    ASSERT_EQ(taken, model.takeDue(now, want))
                        << "seed " << seed << " step " << step;
                    if (!taken) break;
                    ASSERT_EQ(got.due, want.due);
                    ASSERT_EQ(got.callback, want.callback);
                    ASSERT_EQ(got.user, want.user);
                }
            }
            }
            ASSERT_EQ(queue.size(), model.size()) << "seed " << seed << " step " << step;
        }
    }
}

TEST(TimerQueue, HoldsAtMostItsCapButStillReplacesAndRefillsOnceOneFires) {
    host::TimerQueue queue;
    std::vector<Tag> users(host::TimerQueue::kMaxPending + 1, Tag{"u"});
    for (size_t i = 0; i < host::TimerQueue::kMaxPending; ++i)
        ASSERT_TRUE(queue.set(10 + i, CallbackA, &users[i])) << i;
    EXPECT_FALSE(queue.set(5, CallbackA, &users.back())) << "one past the cap";
    EXPECT_FALSE(queue.set(5, CallbackB, &users[0])) << "a new pair past the cap";
    EXPECT_EQ(queue.size(), host::TimerQueue::kMaxPending);
    EXPECT_TRUE(queue.set(1, CallbackA, &users[7])) << "replacing a pending pair adds none";
    host::Timer t;
    ASSERT_TRUE(queue.takeDue(1, t));
    EXPECT_EQ(t.user, &users[7]);
    EXPECT_TRUE(queue.set(5, CallbackA, &users.back()));
    EXPECT_EQ(queue.size(), host::TimerQueue::kMaxPending);
}

TEST_F(Timers, ASetPastTheCapAnswersNoMemory) {
    std::vector<Tag> users(host::TimerQueue::kMaxPending + 2, Tag{"u"});
    for (size_t i = 0; i < host::TimerQueue::kMaxPending; ++i)
        ASSERT_EQ(set(100, CallbackA, &users[i]), StatusSuccess) << i;
    EXPECT_EQ(set(100, CallbackA, &users[host::TimerQueue::kMaxPending]), StatusNoMemory);
    EXPECT_EQ(set(100, CallbackA, &users[host::TimerQueue::kMaxPending + 1]), StatusNoMemory);
    EXPECT_EQ(set(50, CallbackA, &users[0]), StatusSuccess) << "a replacement";
    EXPECT_EQ(cancel(nullptr, &users[1]), StatusSuccess);
    EXPECT_EQ(set(100, CallbackA, &users[host::TimerQueue::kMaxPending]), StatusSuccess);
    EXPECT_EQ(s_->timersArmed(), host::TimerQueue::kMaxPending);
}

}  // namespace

namespace {

// A handset's timer tick: a timer falls due at the first tick at or after now + its delay.
TEST(TimersOnATick, DueTimesAreRoundedUpToTheTick) {
    host::RunPlan plan;
    plan.device.timerTickMs = 10;
    auto s = Open(Spine(), hosttest::Quiet(), plan);  // not started: only these timers
    ASSERT_TRUE(s);
    Fired log;
    log.session = s.get();
    fired = &log;
    Tag one{"1"}, two{"2"}, three{"3"}, four{"4"};
    Shell* shell = host::SessionTesting(*s).shell();
    Shell_SetTimer(shell, 1, CallbackA, &one);    // 1 -> 10
    Shell_SetTimer(shell, 10, CallbackA, &two);   // 10 stays
    Shell_SetTimer(shell, 11, CallbackA, &three); // 11 -> 20
    Shell_SetTimer(shell, 0, CallbackA, &four);   // now, on a tick already
    s->advance(15);
    Shell_SetTimer(shell, 0, CallbackB, &one);    // 15 -> 20
    s->advance(10);
    EXPECT_EQ(log.calls, (Calls{{"A:4", 0}, {"A:1", 10}, {"A:2", 10}, {"A:3", 20}, {"B:1", 20}}));
    fired = nullptr;
}

TEST(TimersOnATick, TheSpinesFramesFallOnTheTickInVirtualTime) {
    host::RunPlan plan;
    plan.device.timerTickMs = 8;
    auto s = Open(Spine(), hosttest::Quiet(), plan);
    ASSERT_TRUE(s);
    s->start();  // a frame at 0, then 5 ms on: the tick at 8
    EXPECT_EQ(s->runFrames(10), 10u);
    EXPECT_EQ(s->now(), 80u);
}

TEST(TimersOnATick, RealTimeRoundsToTheTickToo) {
    host::RunPlan plan;
    plan.clock = host::RunClock::Real;
    plan.device.timerTickMs = 20;
    auto s = Open(Spine(), hosttest::Quiet(), plan);
    ASSERT_TRUE(s);
    s->start();
    for (int frame = 0; frame < 3; ++frame) {
        // Each re-arm of the 5 ms timer falls due on a tick, however late the frame ran.
        uint64_t due = s->nextDue();
        EXPECT_EQ(due % 20, 0u) << due;
        EXPECT_GT(due, 0u);
        EXPECT_EQ(s->runFrames(1), 1u);
        EXPECT_GE(s->now(), due);
    }
}

}  // namespace
