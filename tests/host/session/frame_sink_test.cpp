// frame_sink_test.cpp - test side: which pictures a frame sink looks at (PictureDemand).
#include <gtest/gtest.h>

#include "host/session/frame_sink.h"

namespace {

TEST(PictureDemand, IsEveryPictureOrTheFramesItsModuliDivide) {
    host::PictureDemand all;
    EXPECT_TRUE(all.wants(1) && all.wants(7) && all.wants(0));
    host::PictureDemand some;
    some.all = false;
    // One divisor is enough: 14 passes by 7, 128 by 64, 448 by both, and 0 by either.
    some.every = {7, 64};
    for (uint64_t f : {0, 7, 14, 64, 128, 448}) EXPECT_TRUE(some.wants(f)) << f;
    for (uint64_t f : {1, 6, 8, 62, 65, 127}) EXPECT_FALSE(some.wants(f)) << f;
    // With all off and no moduli nothing divides a frame, so no picture is wanted.
    host::PictureDemand none;
    none.all = false;
    EXPECT_FALSE(none.wants(1));
    EXPECT_FALSE(none.wants(64));
}

}  // namespace
