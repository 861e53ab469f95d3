// screen_test.cpp - test side: a screen whose pictures live in another's buffers moves on to a
// fresh one after each picture, carries the picture over only when it is looked at before the
// next whole frame, and stays where it is when no buffer comes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/platform/screen.h"

namespace {

// Three buffers of a 4x2 16-bit screen, handed out in turn; filled with a mark when handed out.
struct Ring : host::ScreenBuffers {
    std::array<std::array<uint16_t, 8>, 3> buffers{};
    int handed = 0;
    bool dry = false;  // hands out nothing
    uint8_t* nextBuffer() override {
        if (dry) return nullptr;
        auto& b = buffers[handed++ % 3];
        b.fill(0xDEAD);
        return reinterpret_cast<uint8_t*>(b.data());
    }
};

uint16_t* Pixels(host::Screen& screen) { return static_cast<uint16_t*>(screen.view().pixels); }

TEST(Screen, InBuffersOfAnothersTheShownPictureIsHandedOverAndCarriedOnlyWhenLookedAt) {
    host::Screen screen;
    std::string error;
    ASSERT_TRUE(screen.configure(4, 2, 16, &error)) << error;
    static_cast<uint16_t*>(screen.data())[0] = 0x1234;
    Ring ring;
    ASSERT_TRUE(screen.useBuffers(&ring));
    // The screen as it was, now in the first buffer.
    EXPECT_EQ(Pixels(screen), ring.buffers[0].data());
    EXPECT_EQ(Pixels(screen)[0], 0x1234);
    // Shown and handed over: the next buffer, and the picture carried when it is looked at.
    screen.moveOn();
    EXPECT_EQ(ring.handed, 2);
    EXPECT_EQ(Pixels(screen), ring.buffers[1].data());
    EXPECT_EQ(Pixels(screen)[0], 0x1234);
    EXPECT_EQ(ring.buffers[0][0], 0x1234) << "the handed-over picture is left as it was";
    // A frame read back whole: nothing is carried into the next buffer.
    screen.moveOn();
    screen.willOverwrite();
    uint16_t* third = static_cast<uint16_t*>(screen.data());
    EXPECT_EQ(third, ring.buffers[2].data());
    EXPECT_EQ(third[0], 0xDEAD) << "a carry nobody needed";
}

TEST(Screen, StaysInItsBufferWhenNoFreshOneComes) {
    host::Screen screen;
    std::string error;
    ASSERT_TRUE(screen.configure(4, 2, 16, &error)) << error;
    Ring ring;
    ASSERT_TRUE(screen.useBuffers(&ring));
    Pixels(screen)[3] = 0x0777;
    ring.dry = true;
    screen.moveOn();
    EXPECT_EQ(Pixels(screen), ring.buffers[0].data());
    EXPECT_EQ(Pixels(screen)[3], 0x0777);
    host::Screen other;
    ASSERT_TRUE(other.configure(4, 2, 16, &error));
    EXPECT_FALSE(other.useBuffers(&ring)) << "no first buffer: the screen keeps its own";
    EXPECT_NE(other.view().pixels, nullptr);
}

}  // namespace
