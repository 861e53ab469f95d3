// teardown_test.cpp - test side: the order in which the free hook and suspend give everything
// back, a second teardown giving nothing back again, a failing EGL shutdown going on to the
// end, and the applet's timers never outliving its record.
#include "call_match.h"
#include "spine_fixture.h"

namespace velkar::test {
namespace {

using Teardown = SpineTest;

// The free hook's teardown of a complete render target.
std::vector<ExpectedCall> FullTeardown() {
    const int64_t D = Addr(kFakeEglDisplay), S = Addr(kFakeEglSurface), X = Addr(kFakeEglContext);
    return {{"Helper_DebugPrint", {}, "spine release"},
            {"Object_Release", {}, "Bitmap"},
            {"Object_Release", {}, "FileMgr"},
            {"eglMakeCurrent", {0, 0, 0, 0}},
            {"eglDestroyContext", {D, X}},
            {"eglDestroySurface", {D, S}},
            {"eglTerminate", {D}},
            {"Object_Release", {}, "EGLService"},
            {"Object_Release", {}, "GLService"}};
}

std::vector<ExpectedCall> Concat(std::vector<ExpectedCall> a, const std::vector<ExpectedCall>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Teardown, FinalReleaseGivesEverythingBackInOrder) {
    ASSERT_TRUE(start());
    platform_.advance(3 * kSpineInterval);
    const int64_t record = applet();
    size_t mark = here();
    releaseApplet();
    EXPECT_TRUE(CallsAre(Slice(journal(), mark),
                         Concat(Concat({{"Shell_CancelTimer", {0, record}}}, FullTeardown()),
                                {{"Object_Release", {}, "Display"},
                                 {"Helper_Free", {record}},
                                 {"Object_Release", {}, "Shell"}})));
}

TEST_F(Teardown, SuspendCancelsTheTimerThenGivesEverythingBack) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_TRUE(event(EvtAppSuspend));
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), Concat({{"Helper_DebugPrint", {}, "spine suspend"},
                                                         {"Shell_CancelTimer", {0, applet()}}},
                                                        FullTeardown())));
    EXPECT_EQ(platform_.pendingTimers(), 0u);
    // Suspended: no frame comes.
    mark = here();
    platform_.advance(20 * kSpineInterval);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
}

// Suspend, then suspend again or the final release with no resume between: the teardown runs
// again and gives nothing back a second time.
TEST_F(Teardown, SecondSuspendGivesNothingBack) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(event(EvtAppSuspend));
    size_t mark = here();
    EXPECT_TRUE(event(EvtAppSuspend));
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {{"Helper_DebugPrint", {}, "spine suspend"},
                                                  {"Shell_CancelTimer", {0, applet()}},
                                                  {"Helper_DebugPrint", {}, "spine release"}}));
}

TEST_F(Teardown, ReleaseAfterSuspendGivesBackOnlyTheHead) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(event(EvtAppSuspend));
    const int64_t record = applet();
    size_t mark = here();
    releaseApplet();
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {{"Shell_CancelTimer", {0, record}},
                                                  {"Helper_DebugPrint", {}, "spine release"},
                                                  {"Object_Release", {}, "Display"},
                                                  {"Helper_Free", {record}},
                                                  {"Object_Release", {}, "Shell"}}));
}

// A failing EGL call in the shutdown does not keep the later steps from running.
class ShutdownStepFails : public Teardown, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShutdownStepFails, EveryLaterStepStillRuns) {
    ASSERT_TRUE(start());
    platform_.setResult(GetParam(), EGL_FALSE);
    platform_.setResult("eglGetError", EGL_BAD_DISPLAY);
    size_t mark = here();
    releaseApplet();
    auto calls = Slice(journal(), mark);
    EXPECT_TRUE(CallsAre(Without(calls, {"Shell_CancelTimer", "Helper_Free"}),
                         Concat(FullTeardown(), {{"Object_Release", {}, "Display"},
                                                 {"Object_Release", {}, "Shell"}})));
}

INSTANTIATE_TEST_SUITE_P(Table, ShutdownStepFails,
                         ::testing::Values("eglMakeCurrent", "eglDestroyContext",
                                           "eglDestroySurface", "eglTerminate"),
                         [](const auto& test) { return std::string(test.param); });

// The platform drops the last reference while the applet is still ticking: its timer goes
// with it, and no tick ever reaches the freed record (the fixture's check would name a timer
// left for a freed block).
TEST_F(Teardown, ReleaseWhileTickingLeavesNoTimerForTheFreedRecord) {
    ASSERT_TRUE(start());
    platform_.advance(2 * kSpineInterval);
    ASSERT_EQ(platform_.pendingTimers(applet_), 1u);
    const AppletBase* freed = applet_;
    releaseApplet();
    EXPECT_EQ(platform_.pendingTimers(freed), 0u);
    EXPECT_EQ(platform_.pendingTimers(), 0u);
    size_t mark = here();
    platform_.advance(20 * kSpineInterval);
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
}

TEST_F(Teardown, StopGivesNothingBackAndAnswersFalse) {
    ASSERT_TRUE(start());
    size_t mark = here();
    EXPECT_FALSE(event(EvtAppStop));
    EXPECT_TRUE(CallsAre(Slice(journal(), mark), {}));
    for (const char* kind : {"GLService", "EGLService", "FileMgr", "Bitmap", "Display"})
        EXPECT_EQ(platform_.liveObjects(kind), 1u) << kind;
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
    // Still running until the platform drops it; then the free hook gives it all back.
    platform_.advance(kSpineInterval);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);
    mark = here();
    releaseApplet();
    EXPECT_EQ(journal().count("eglTerminate", mark), 1u);
}

}  // namespace
}  // namespace velkar::test

namespace velkar::test {
namespace {

// A resume or a second start while the applet still runs: the first start-up's services go
// back before new ones are made, so the final release leaves nothing behind.
class StartUpOverARunningApplet : public SpineTest,
                                  public ::testing::WithParamInterface<uint16_t> {};

TEST_P(StartUpOverARunningApplet, GivesTheFirstServicesBackFirst) {
    ASSERT_TRUE(start());
    platform_.advance(2 * kSpineInterval);
    size_t mark = here();
    EXPECT_TRUE(event(GetParam()));
    size_t released = Journal::npos;
    for (size_t i = mark; i < journal().size() && released == Journal::npos; ++i)
        if (journal()[i].name == "Helper_DebugPrint" &&
            journal()[i].strings.at(0) == "spine release")
            released = i;
    ASSERT_NE(released, Journal::npos);
    EXPECT_LT(released, journal().find("Shell_CreateInstance", mark));
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
    EXPECT_EQ(platform_.liveObjects("EGLService"), 1u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

INSTANTIATE_TEST_SUITE_P(ResumeOrStart, StartUpOverARunningApplet,
                         ::testing::Values(uint16_t{EvtAppResume}, uint16_t{EvtAppStart}));

}  // namespace
}  // namespace velkar::test
