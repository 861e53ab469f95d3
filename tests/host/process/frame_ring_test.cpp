// frame_ring_test.cpp - test side: pictures through the shared ring arrive whole and in order
// though the reader lags (the publisher waits for a free slot, never overwrites one), a sleeping
// reader gets a wake-up (a window's when the applet is about to wait), and a ring a child has
// scribbled on is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "host/process/applet_messages.h"
#include "host/process/channel.h"
#include "host/process/frame_ring.h"

namespace {

host::SharedLayout Small(int slots) {
    host::SharedLayout layout;
    layout.width = 8;
    layout.height = 4;
    layout.depth = 32;
    layout.slots = slots;
    return layout;
}

// A ring of slots with its publisher and reader, the channel the publisher's wake-ups go on,
// and a picture to publish.
struct WakingRing {
    std::unique_ptr<host::SharedRegion> region;
    int ends[2] = {-1, -1};
    std::unique_ptr<host::FramePublisher> publisher;
    std::unique_ptr<host::FrameReader> reader;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(32, 1);
    host::ScreenView view{pixels.data(), 8, 4, 32};
    host::ReceivedMessage message;
    std::string fault;

    WakingRing() = default;
    WakingRing(const WakingRing&) = delete;
    ~WakingRing() {
        for (int end : ends)
            if (end >= 0) close(end);
    }
    // What waits on velkar's end of the channel within timeoutMs (a message is taken).
    host::ReceiveResult received(int timeoutMs = 0) {
        return host::Receive(ends[1], &message, timeoutMs, &fault);
    }
};

void Open(int slots, WakingRing* ring) {
    std::string error;
    ring->region = host::SharedRegion::Create(Small(slots), &error);
    ASSERT_TRUE(ring->region) << error;
    ASSERT_TRUE(host::MakeChannelPair(ring->ends, &error));
    ring->publisher = std::make_unique<host::FramePublisher>(*ring->region, ring->ends[0]);
    ring->reader = std::make_unique<host::FrameReader>(*ring->region);
}

TEST(FrameRing, EveryPictureArrivesWholeAndInOrderThoughTheReaderLags) {
    std::string error;
    auto region = host::SharedRegion::Create(Small(2), &error);
    ASSERT_TRUE(region) << error;
    constexpr uint32_t kFrames = 500;
    std::thread child([&] {
        host::FramePublisher publisher(*region, -1);
        std::vector<uint32_t> pixels(32);
        for (uint32_t f = 1; f <= kFrames; ++f) {
            for (uint32_t& p : pixels) p = f;
            host::ScreenView view{pixels.data(), 8, 4, 32};
            ASSERT_TRUE(publisher.publish(view, f, f * 10, host::FrameReason::Swap));
        }
    });
    host::FrameReader reader(*region);
    uint32_t expected = 1;
    std::string fault;
    while (expected <= kFrames) {
        ASSERT_TRUE(reader.take(
            [&](const host::ScreenView& screen, const host::FrameSlotInfo& info) {
                EXPECT_EQ(info.frame, expected);
                EXPECT_EQ(info.clockMs, expected * 10);
                const auto* p = static_cast<const uint32_t*>(screen.pixels);
                for (int i = 0; i < 32; ++i) ASSERT_EQ(p[i], expected) << "frame " << expected;
                ++expected;
                if (expected % 7 == 0) usleep(200);  // a slow present now and then
            },
            &fault))
            << fault;
    }
    child.join();
    EXPECT_EQ(reader.consumed(), kFrames);
}

TEST(FrameRing, ASleepingReaderIsWokenOnTheChannelAndABusyOneIsNot) {
    WakingRing ring;
    ASSERT_NO_FATAL_FAILURE(Open(3, &ring));
    // Not asleep: no message for the picture.
    ASSERT_TRUE(ring.publisher->publish(ring.view, 1, 0, host::FrameReason::Swap));
    EXPECT_EQ(ring.received(), host::ReceiveResult::Nothing);
    // A picture waits: the reader may not sleep.
    EXPECT_TRUE(ring.reader->sleepUnlessWaiting());
    ASSERT_TRUE(ring.reader->take([](const host::ScreenView&, const host::FrameSlotInfo&) {},
                                  &ring.fault));
    // Asleep: the next picture sends one wake-up.
    EXPECT_FALSE(ring.reader->sleepUnlessWaiting());
    ASSERT_TRUE(ring.publisher->publish(ring.view, 2, 0, host::FrameReason::Changed));
    ASSERT_EQ(ring.received(1000), host::ReceiveResult::Message);
    EXPECT_EQ(ring.message.kind(), host::kFramesMessage);
    ASSERT_TRUE(ring.publisher->publish(ring.view, 3, 0, host::FrameReason::Swap));
    EXPECT_EQ(ring.received(), host::ReceiveResult::Nothing);
}

// A window's publisher keeps a sleeping reader's wake-up until the applet is about to wait
// (sendDueWake), except for a run's last picture and a picture that fills the ring.
TEST(FrameRing, ADeferringPublisherWakesASleepingReaderOnlyWhenToldUnlessItMustAtOnce) {
    struct Case {
        const char* what;
        int slots;
        host::FrameReason reason;
        bool wokenAtPublish;
    };
    const Case cases[] = {
        {"a picture", 3, host::FrameReason::Swap, false},
        {"a changed picture", 3, host::FrameReason::Changed, false},
        {"the last picture", 3, host::FrameReason::Final, true},
        {"a picture that fills the ring", 1, host::FrameReason::Swap, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WakingRing ring;
        ASSERT_NO_FATAL_FAILURE(Open(c.slots, &ring));
        ring.publisher->deferWakes(true);
        EXPECT_FALSE(ring.reader->sleepUnlessWaiting());
        ASSERT_TRUE(ring.publisher->publish(ring.view, 1, 0, c.reason));
        EXPECT_EQ(ring.received() == host::ReceiveResult::Message, c.wokenAtPublish);
        // The applet is about to wait: the kept wake-up goes now, once.
        ring.publisher->sendDueWake();
        if (!c.wokenAtPublish) {
            ASSERT_EQ(ring.received(), host::ReceiveResult::Message);
            EXPECT_EQ(ring.message.kind(), host::kFramesMessage);
        }
        ring.publisher->sendDueWake();
        EXPECT_EQ(ring.received(), host::ReceiveResult::Nothing);
    }
}

// A wake-up kept for a reader that has woken by itself meanwhile is not sent.
TEST(FrameRing, AKeptWakeUpIsDroppedWhenTheReaderWokeMeanwhile) {
    WakingRing ring;
    ASSERT_NO_FATAL_FAILURE(Open(3, &ring));
    ring.publisher->deferWakes(true);
    EXPECT_FALSE(ring.reader->sleepUnlessWaiting());
    ASSERT_TRUE(ring.publisher->publish(ring.view, 1, 0, host::FrameReason::Swap));
    ring.reader->awake();  // its own look (a timeout, input) woke it
    ASSERT_TRUE(ring.reader->take([](const host::ScreenView&, const host::FrameSlotInfo&) {},
                                  &ring.fault));
    ring.publisher->sendDueWake();
    EXPECT_EQ(ring.received(), host::ReceiveResult::Nothing);
}

TEST(FrameRing, APublisherRefusesAPictureOfAnotherSize) {
    std::string error;
    auto region = host::SharedRegion::Create(Small(2), &error);
    ASSERT_TRUE(region) << error;
    host::FramePublisher publisher(*region, -1);
    std::vector<uint32_t> pixels(64, 1);
    EXPECT_FALSE(publisher.publish(host::ScreenView{pixels.data(), 8, 8, 32}, 1, 0,
                                   host::FrameReason::Swap));
    EXPECT_FALSE(publisher.publish(host::ScreenView{pixels.data(), 8, 4, 16}, 1, 0,
                                   host::FrameReason::Swap));
}

struct Scribble {
    const char* what;
    void (*apply)(host::SharedControl&);
    const char* fault;
};

class ScribbledRing : public ::testing::TestWithParam<Scribble> {};

TEST_P(ScribbledRing, IsRefusedAsTheAppletsFault) {
    std::string error;
    auto region = host::SharedRegion::Create(Small(2), &error);
    ASSERT_TRUE(region) << error;
    host::FramePublisher publisher(*region, -1);
    std::vector<uint32_t> pixels(32, 1);
    ASSERT_TRUE(publisher.publish(host::ScreenView{pixels.data(), 8, 4, 32}, 1, 0,
                                  host::FrameReason::Swap));
    GetParam().apply(region->control());
    host::FrameReader reader(*region);
    int presented = 0;
    std::string fault;
    EXPECT_FALSE(reader.take(
        [&](const host::ScreenView&, const host::FrameSlotInfo&) { ++presented; }, &fault));
    EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << fault;
    EXPECT_EQ(presented, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scribbles, ScribbledRing,
    ::testing::Values(
        Scribble{"published far ahead", [](host::SharedControl& c) { c.published = 1000; },
                 "outside the ring"},
        Scribble{"published wrapped", [](host::SharedControl& c) { c.published = ~0ull; },
                 "outside the ring"},
        Scribble{"a descriptor for another frame",
                 [](host::SharedControl& c) { c.ring[0].sequence = 5; }, "another frame"},
        Scribble{"an unknown reason", [](host::SharedControl& c) { c.ring[0].reason = 77; },
                 "unknown reason"}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

}  // namespace
