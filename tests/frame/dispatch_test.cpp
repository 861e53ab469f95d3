// dispatch_test.cpp - test side: how the frame answers each event, the key routine, the
// held-key repeat between the swap and the re-arming, and key 0xE030 cancelling the timers.
#include "call_match.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

using Dispatch = SpineTest;

// Events that have no effect at all on a running applet, with the answer they get.
struct QuietEvent {
    const char* what;
    uint16_t code, word;
    uint32_t dword;
    bool answer;
};
void PrintTo(const QuietEvent& e, std::ostream* os) { *os << e.what; }

class QuietEvents : public Dispatch, public ::testing::WithParamInterface<QuietEvent> {};

TEST_P(QuietEvents, AreAnsweredWithNoOtherEffect) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_EQ(event(GetParam().code, GetParam().word, GetParam().dword), GetParam().answer);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
    EXPECT_EQ(record().keyHeld, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, QuietEvents,
    ::testing::Values(QuietEvent{"evt0405", Evt0405, 0, 0, true},
                      QuietEvent{"evt0405_with_parameters", Evt0405, 0xE031, 0xFFFFFFFF, true},
                      QuietEvent{"stop", EvtAppStop, 0, 0, false},
                      QuietEvent{"command", EvtCommand, 1, 0, false},
                      QuietEvent{"unknown_0004", 0x0004, 0, 0, false},
                      QuietEvent{"unknown_0103", 0x0103, KeyUp, 0, false},
                      QuietEvent{"unknown_0201", 0x0201, 0, 0, false},
                      QuietEvent{"unknown_0404", 0x0404, 0, 0, false},
                      QuietEvent{"unknown_0406", 0x0406, 0, 0, false},
                      QuietEvent{"unknown_ffff", 0xFFFF, 0xFFFF, 0xFFFFFFFF, false}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(Dispatch, KeyEventReachesTheKeyRoutineOnceAndIsAnsweredByIt) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_TRUE(event(EvtKey, KeyUp));
    EXPECT_EQ(journal().log(mark), std::vector<std::string>{KeyLine(KeyUp)});
    EXPECT_EQ(record().keyHeld, 0);  // EvtKey holds nothing
}

// An accepted press is handled twice: for the press, then as the EvtKey it is passed on as.
TEST_F(Dispatch, AcceptedPressIsHandledTwiceAndHeld) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_TRUE(event(EvtKeyPress, KeyLeft));
    EXPECT_EQ(journal().log(mark), (std::vector<std::string>{KeyLine(KeyLeft), KeyLine(KeyLeft)}));
    EXPECT_TRUE(CallsAre(Without(Slice(journal(), mark), {"Helper_DebugPrint"}), {}));
}

TEST_F(Dispatch, HeldKeyIsAppliedOnEveryTickAfterTheSwapAndBeforeTheRearming) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(event(EvtKeyPress, KeyRight));
    size_t mark = here();
    platform_.advance(3 * kSpineInterval);
    auto tick = std::vector<ExpectedCall>{
        {"glClearColorx", {kAny, kAny, kAny, kAny}},
        {"glClear", {0x4100}},
        {"eglSwapBuffers", {kAny, kAny}},
        {"Helper_DebugPrint", {}, KeyLine(KeyRight)},
        {"Shell_SetTimer", {kSpineInterval, applet()}},
    };
    std::vector<ExpectedCall> three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), tick.begin(), tick.end());
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), three));

    // Released: the next ticks draw without the key.
    ASSERT_TRUE(event(EvtKeyRelease, KeyRight));
    mark = here();
    platform_.advance(2 * kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 2u);
    EXPECT_TRUE(journal().log(mark).empty());
}

// Press A, press B, release A: the release lets go of the held key although B is still down.
TEST_F(Dispatch, PressAPressBReleaseAHoldsNothing) {
    ASSERT_TRUE(start());
    const uint16_t A = KeyUp, B = KeyDown;
    ASSERT_TRUE(event(EvtKeyPress, A));
    ASSERT_TRUE(event(EvtKeyPress, B));
    size_t mark = here();
    platform_.advance(kSpineInterval);
    EXPECT_EQ(journal().log(mark), std::vector<std::string>{KeyLine(B)});  // the last press

    EXPECT_TRUE(event(EvtKeyRelease, A));
    EXPECT_EQ(record().keyHeld, 0);
    EXPECT_EQ(record().heldKey, A);  // the released key, not the one still down
    mark = here();
    platform_.advance(3 * kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 3u);
    EXPECT_TRUE(journal().log(mark).empty()) << journal().log(mark).at(0);
}

TEST_F(Dispatch, ReleaseWithoutAPressIsAnsweredTrueAndChangesNothingElse) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_TRUE(event(EvtKeyRelease, KeySelect));
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    EXPECT_EQ(record().keyHeld, 0);
    EXPECT_EQ(record().heldKey, KeySelect);
}

// Key 0xE030 cancels the applet's timers, through EvtKey and through EvtKeyPress alike; no
// frame follows, whatever else happens to the key.
class ClearKey : public Dispatch, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(ClearKey, CancelsTheTimersAndNoFrameFollows) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_TRUE(event(GetParam(), KeyClr));
    auto cancels = journal().named("Shell_CancelTimer", mark);
    ASSERT_FALSE(cancels.empty());
    for (const auto& c : cancels) EXPECT_EQ(c.args, (std::vector<int64_t>{0, applet()}));
    EXPECT_EQ(platform_.pendingTimers(), 0u);
    EXPECT_EQ(journal().count("Shell_SetTimer", mark), 0u);

    mark = here();
    platform_.advance(50 * kSpineInterval);
    event(EvtKeyRelease, KeyClr);
    platform_.advance(50 * kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 0u);
}

INSTANTIATE_TEST_SUITE_P(Events, ClearKey,
                         ::testing::Values(static_cast<uint16_t>(EvtKey),
                                           static_cast<uint16_t>(EvtKeyPress)),
                         [](const auto& test) {
                             return std::string(test.param == EvtKey ? "EvtKey" : "EvtKeyPress");
                         });

TEST_F(Dispatch, OtherKeysCancelNothing) {
    ASSERT_TRUE(start());
    size_t mark = here();
    const uint16_t keys[] = {Key0,      Key9,       KeyStar,    KeyPound, KeyUp,
                             KeySelect, KeyClr - 1, KeyClr + 1, 0,        0xFFFF};
    for (uint16_t key : keys) {
        EXPECT_TRUE(event(EvtKey, key));
        EXPECT_TRUE(event(EvtKeyPress, key));
        EXPECT_TRUE(event(EvtKeyRelease, key));
    }
    EXPECT_EQ(journal().count("Shell_CancelTimer", mark), 0u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

// A held 0xE030 on a tick: it comes after the swap, cancels nothing (no timer is armed then),
// and the timer is armed again. The press itself stopped the ticks; resume brings a tick back.
TEST_F(Dispatch, HeldClearKeyOnATickCancelsNothingAndTheTimerIsArmedAgain) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(event(EvtKeyPress, KeyClr));
    ASSERT_EQ(platform_.pendingTimers(), 0u);
    ASSERT_TRUE(event(EvtAppSuspend));
    size_t mark = here();
    ASSERT_TRUE(event(EvtAppResume));  // the record still holds the key
    size_t swap = journal().find("eglSwapBuffers", mark);
    ASSERT_NE(swap, Journal::npos);
    EXPECT_TRUE(
        CallsAre(Slice(journal(), swap + 1), {{"Shell_CancelTimer", {0, applet()}},
                                              {"Helper_DebugPrint", {}, KeyLine(KeyClr)},
                                              {"Shell_SetTimer", {kSpineInterval, applet()}},
                                              {"Helper_DebugPrint", {}, "spine started"}}));
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
    // And so it goes on while the key is held.
    mark = here();
    platform_.advance(3 * kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 3u);
    EXPECT_EQ(journal().count("Shell_CancelTimer", mark), 3u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

TEST_F(Dispatch, TicksComeAtTheIntervalCountedFromTheEndOfEachFrame) {
    ASSERT_TRUE(start());
    EXPECT_EQ(platform_.nextTimerDelay(), kSpineInterval);
    size_t mark = here();
    platform_.advance(kSpineInterval - 1);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 0u);
    platform_.advance(1);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);
    EXPECT_EQ(platform_.nextTimerDelay(), kSpineInterval);
    platform_.advance(10 * kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 11u);
    EXPECT_EQ(platform_.pendingTimers(), 1u);  // one-shot, re-armed once per tick
}

}  // namespace
}  // namespace velkar::test
