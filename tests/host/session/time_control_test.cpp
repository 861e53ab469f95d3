// time_control_test.cpp - test side: the window's pause, step, fast forward and speed steps, and
// the words the title shows for them.
#include <gtest/gtest.h>

#include "host/session/time_control.h"

namespace {

using host::InputKind;

// Drives a TimeControl with window inputs and compares its rate, pause flag and title words. Each
// row starts a fresh control at a given speed and applies its inputs in order, so later inputs act
// on the state that earlier ones left.
struct Case {
    double start;
    std::vector<InputKind> inputs;
    double rate;
    bool paused;
    std::string status;
};

TEST(TimeControl, InputsMoveTheClockSettings) {
    const Case cases[] = {
        {1, {}, 1, false, ""},
        {1, {InputKind::Pause}, 1, true, "paused"},
        {1, {InputKind::Pause, InputKind::Pause}, 1, false, ""},
        {1, {InputKind::Step}, 1, true, "paused"},  // a step pauses a running clock
        {1, {InputKind::Faster}, 2, false, "speed 2x"},
        {1, {InputKind::Slower, InputKind::Slower}, 0.25, false, "speed 0.25x"},
        {1, {InputKind::Slower, InputKind::Slower, InputKind::Slower}, 0.25, false, "speed 0.25x"},
        {8, {InputKind::Faster}, 8, false, "speed 8x"},
        {3, {InputKind::Slower}, 2, false, "speed 2x"},  // from between the steps to the next
        {3, {InputKind::Faster}, 4, false, "speed 4x"},
        {0.5, {InputKind::FastOn}, 8, false, "fast 8x"},
        {0.5, {InputKind::FastOn, InputKind::FastOff}, 0.5, false, "speed 0.5x"},
        {2, {InputKind::Pause, InputKind::FastOn}, 8, true, "paused, fast 8x"},
        {0.1, {}, 0.25, false, "speed 0.25x"},  // clamped
    };
    for (const Case& c : cases) {
        host::TimeControl t(c.start);
        for (InputKind k : c.inputs) EXPECT_TRUE(t.handle(k));
        // Exact comparison of doubles works because the expected rates, from 0.25 to 8, are powers
        // of two and have exact binary forms.
        EXPECT_EQ(t.rate(), c.rate) << c.status;
        EXPECT_EQ(t.paused(), c.paused) << c.status;
        EXPECT_EQ(t.status(false), c.status);
    }
}

TEST(TimeControl, StepsAreAskedForOnceAndOtherInputIsNotItsConcern) {
    host::TimeControl t;
    EXPECT_FALSE(t.stepWanted());
    t.handle(InputKind::Step);
    // Asking also clears the request, so one Step input gives one true answer and the next call
    // returns false.
    EXPECT_TRUE(t.stepWanted());
    EXPECT_FALSE(t.stepWanted());
    for (InputKind k :
         {InputKind::KeyDown, InputKind::Screenshot, InputKind::Quit, InputKind::Capture})
        EXPECT_FALSE(t.handle(k));
    // The pause comes from the Step above; the inputs that were turned away have not changed it.
    EXPECT_EQ(t.status(true), "paused, suspended");
}

}  // namespace
