// fixed_point.h - module side: 16.16 fixed-point numbers as the scenes write them, and the
// 32-bit wrapping sum the modules count with.
//
// GLfixed holds 1.0 as 0x10000. Conversions and sums wrap in 32-bit two's complement, as the
// handset's arithmetic does; they are done on unsigned values, where wrapping is defined.
#pragma once

#include <stdint.h>

#include "platform.h"

// 1.0 in 16.16.
constexpr GLfixed kFixedOne = 0x10000;

// A whole number as 16.16: beyond -32768..32767 the value keeps its low 32 bits.
constexpr GLfixed FixedFromInt(int32_t whole) {
    return static_cast<GLfixed>(static_cast<uint32_t>(whole) << 16);
}

// a + b, wrapping at the ends of the 32-bit range instead of overflowing.
constexpr int32_t WrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
