// fixed_point_test.cpp - test side: the module kit's 16.16 conversion and wrapping sum
// (frame/fixed_point.h), at the ends of the 32-bit range where a plain signed form breaks.
//
// The constant evaluations below fail to compile if either helper falls back on signed
// overflow or a left shift of a negative value; the table checks the wrapped values at run time.
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/fixed_point.h"

namespace {

static_assert(WrappingAdd(INT32_MAX, 1) == INT32_MIN, "wraps upward without overflow");
static_assert(WrappingAdd(INT32_MIN, -1) == INT32_MAX, "wraps downward without overflow");
static_assert(FixedFromInt(-1) == -kFixedOne, "shifts a negative value without UB");
static_assert(FixedFromInt(32768) == INT32_MIN, "keeps the low 32 bits past 32767");

struct SumCase {
    int32_t a, b, sum;
};

TEST(FixedPoint, WrappingAddWrapsAtBothEnds) {
    const SumCase cases[] = {
        {1, 2, 3},
        {-3, 3, 0},
        {INT32_MAX, 1, INT32_MIN},
        {INT32_MAX, INT32_MAX, -2},
        {INT32_MIN, -1, INT32_MAX},
        {INT32_MIN, INT32_MIN, 0},
    };
    for (const SumCase& c : cases) {
        // volatile: computed at run time, where a sanitizer build sees any overflow.
        volatile int32_t a = c.a;
        volatile int32_t b = c.b;
        EXPECT_EQ(WrappingAdd(a, b), c.sum) << c.a << " + " << c.b;
    }
}

struct FixedCase {
    int32_t whole;
    uint32_t bits;
};

TEST(FixedPoint, FixedFromIntShiftsAndKeepsTheLow32Bits) {
    const FixedCase cases[] = {
        {0, 0x00000000u},     {1, 0x00010000u},     {12, 0x000C0000u},
        {-15, 0xFFF10000u},   {32767, 0x7FFF0000u}, {-32768, 0x80000000u},
        {32768, 0x80000000u}, {65536, 0x00000000u}, {-65537, 0xFFFF0000u},
    };
    for (const FixedCase& c : cases) {
        volatile int32_t whole = c.whole;
        EXPECT_EQ(static_cast<uint32_t>(FixedFromInt(whole)), c.bits) << c.whole;
    }
    EXPECT_EQ(FixedFromInt(1), kFixedOne);
}

}  // namespace
