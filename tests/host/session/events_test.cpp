// events_test.cpp - test side: what the host delivers for keys, suspend and resume, and the
// event trace it writes (TIME CODE WORD LONG ANSWER, one line per delivered event).
#include "host/session/session_testing.h"
#include "host_test_util.h"

namespace {

using hosttest::CountOf;
using hosttest::MemoryFile;
using hosttest::Open;
using hosttest::Quiet;
using hosttest::Spine;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Events, KeysSuspendAndResumeAsTheTraceShowsThem) {
    MemoryFile trace;
    auto options = Quiet();
    options.eventTrace = trace.get();
    auto s = Open(Spine(), options);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->start());
    s->advance(12);
    s->press(KeyClr);  // the spine cancels its timers on clr
    s->release(KeyClr);
    EXPECT_TRUE(s->key(0xE026));  // EvtKey alone
    s->tap(KeyUp);
    EXPECT_TRUE(s->suspend());
    EXPECT_FALSE(s->suspend());  // already suspended: not delivered again
    s->press(KeySelect);         // a suspended applet gets no keys
    EXPECT_FALSE(s->key(KeySelect));
    s->advance(8);
    EXPECT_TRUE(s->resume());
    EXPECT_FALSE(s->resume());
    EXPECT_TRUE(s->deliver(Evt0405, 1, 0xDEADBEEF));
    EXPECT_FALSE(s->command(0x0B));  // the spine has no menu
    s->stop();
    const std::vector<std::string> expected = {
        "0 0x0000 0x0000 0x00000000 1",  "12 0x0101 0xE030 0x00000000 1",
        "12 0x0100 0xE030 0x00000000 1", "12 0x0102 0xE030 0x00000000 1",
        "12 0x0100 0xE026 0x00000000 1", "12 0x0101 0xE031 0x00000000 1",
        "12 0x0100 0xE031 0x00000000 1", "12 0x0102 0xE031 0x00000000 1",
        "12 0x0002 0x0000 0x00000000 1", "20 0x0003 0x0000 0x00000000 1",
        "20 0x0405 0x0001 0xDEADBEEF 1", "20 0x0200 0x000B 0x00000000 0",
        "20 0x0001 0x0000 0x00000000 0",
    };
    EXPECT_EQ(Lines(trace.text()), expected);
}

TEST(Events, APressReachesTheAppletAsKeyPressThenKey) {
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    s->start();
    s->press(Key3);
    // HandleKey for the press, again for the frame's own re-dispatch, and for the host's EvtKey.
    EXPECT_EQ(CountOf(s->logLines(), "spine key 0xE024"), 3);
    s->runFrames(2);  // held: repeated once per tick
    EXPECT_EQ(CountOf(s->logLines(), "spine key 0xE024"), 5);
    s->release(Key3);
    s->runFrames(2);
    EXPECT_EQ(CountOf(s->logLines(), "spine key 0xE024"), 5);
}

TEST(Events, SuspendGivesEverythingBackAndResumeStartsAnew) {
    auto s = Open(Spine());
    ASSERT_TRUE(s);
    s->start();
    s->runFrames(2);
    size_t running = s->held().size();
    EXPECT_GT(running, 0u);
    s->suspend();
    EXPECT_TRUE(s->suspended());
    EXPECT_EQ(s->timersArmed(), 0u);
    // Suspended: only what the applet's head keeps (its display), the references of module and
    // applet on the shell, and the module's blocks.
    for (const auto& item : s->held())
        EXPECT_TRUE(item.what == "display" || item.what == "shell" ||
                    item.kind == host::HeldItem::Kind::Block)
            << host::Describe(item);
    uint64_t frames = s->framesSwapped();
    s->resume();
    EXPECT_FALSE(s->suspended());
    EXPECT_EQ(s->framesSwapped(), frames + 1);  // the spine draws at once on resume
    EXPECT_EQ(s->held().size(), running);
    EXPECT_EQ(s->runFrames(3), 3u);
    s->stop();
    EXPECT_TRUE(s->held().empty());
}

TEST(Events, NothingIsDeliveredAfterStop) {
    MemoryFile trace;
    auto options = Quiet();
    options.eventTrace = trace.get();
    auto s = Open(Spine(), options);
    s->start();
    s->stop();
    s->stop();
    EXPECT_EQ(host::SessionTesting(*s).applet(), nullptr);
    EXPECT_FALSE(s->deliver(Evt0405));
    s->press(KeyUp);
    EXPECT_FALSE(s->start());
    EXPECT_EQ(Lines(trace.text()).size(), 2u);  // start and stop
    EXPECT_EQ(CountOf(s->logLines(), "spine release"), 1);
}

TEST(Events, AnAppletNeverStartedGetsNoStop) {
    MemoryFile trace;
    auto options = Quiet();
    options.eventTrace = trace.get();
    auto s = Open(Spine(), options);
    ASSERT_TRUE(s);
    s->stop();
    EXPECT_EQ(trace.text(), "");
    EXPECT_TRUE(s->held().empty());  // the release alone gives everything back
}

}  // namespace

namespace {

// What the stamp said while the module ran (seen from inside a Helper_Malloc it made).
struct Seen {
    host::CallKind kind = host::CallKind::None;
    uint16_t code = 0;
    uint64_t sinceNs = 0;
};

TEST(CallStamp, NamesTheOutermostCallWhileItRunsAndIsClearedAfter) {
    host::CallStamp stamp;
    auto handles = hosttest::Quiet();
    handles.callStamp = &stamp;
    auto s = hosttest::Open(hosttest::Probe(), handles);
    ASSERT_TRUE(s);
    std::vector<Seen> seen;
    host::SessionTesting(*s).setAllocationFilter([&](uint32_t, const char*, int) {
        seen.push_back(
            Seen{static_cast<host::CallKind>(stamp.kind), stamp.code, stamp.sinceNs});
        return true;
    });
    uint64_t before = host::StampClockNs();
    ASSERT_TRUE(s->start());  // the probe's start-up allocates a block
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].kind, host::CallKind::Event);
    EXPECT_EQ(seen[0].code, EvtAppStart);
    EXPECT_GE(seen[0].sinceNs, before);
    EXPECT_EQ(stamp.kind, static_cast<uint32_t>(host::CallKind::None));
    EXPECT_EQ(stamp.sequence.load() % 2, 0u);
    s->stop();
    EXPECT_EQ(stamp.kind, static_cast<uint32_t>(host::CallKind::None));
}

}  // namespace
