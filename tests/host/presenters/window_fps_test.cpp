// window_fps_test.cpp - host side tests: the window title's frames per second.
#include <gtest/gtest.h>

#include "host/presenters/window/fps_meter.h"

namespace {

using host::FpsMeter;

TEST(FpsMeter, CountsTheFramesOfTheLastSecond) {
    FpsMeter meter;
    // 60 frames evenly over one second, starting at 10 s of the clock.
    for (int i = 0; i < 60; ++i) meter.frame(10000 + i * 1000 / 60);
    EXPECT_EQ(meter.perSecond(10000 + 995), 60u);
}

TEST(FpsMeter, NothingBeforeTheFirstFrame) {
    FpsMeter meter;
    EXPECT_EQ(meter.perSecond(0), 0u);
    EXPECT_EQ(meter.perSecond(123456), 0u);
}

TEST(FpsMeter, OldFramesDropOutAsTimePasses) {
    FpsMeter meter;
    for (int i = 0; i < 100; ++i) meter.frame(5000 + i * 10);  // 100 frames from 5.00 to 5.99 s
    EXPECT_EQ(meter.perSecond(5995), 100u);
    // Half a second later the first half of them is older than a second.
    EXPECT_EQ(meter.perSecond(6495), 50u);
    EXPECT_EQ(meter.perSecond(6995), 0u);
}

TEST(FpsMeter, ALongPauseEmptiesEverySlot) {
    FpsMeter meter;
    for (int i = 0; i < 1000; ++i) meter.frame(i);  // 1000 frames in the first second
    EXPECT_EQ(meter.perSecond(999), 1000u);
    meter.frame(3'600'000);  // an hour later: only this frame is recent
    EXPECT_EQ(meter.perSecond(3'600'000), 1u);
}

TEST(FpsMeter, ManyFramesInOneSlotAllCount) {
    FpsMeter meter;
    for (int i = 0; i < 5000; ++i) meter.frame(42);
    EXPECT_EQ(meter.perSecond(42), 5000u);
    EXPECT_EQ(meter.perSecond(42 + 1000), 0u);
}

TEST(FpsMeter, WindowSlidesAcrossTheSlotRing) {
    // A steady 20 frames per second for ten seconds: every second reads 20 (the ring wraps ten
    // times over).
    FpsMeter meter;
    for (uint64_t t = 0; t < 10000; t += 50) {
        meter.frame(t);
        if (t >= 1000) {
            EXPECT_EQ(meter.perSecond(t), 20u) << "at " << t << " ms";
        }
    }
}

}  // namespace
