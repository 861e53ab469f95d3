// window_pacing_test.cpp - host side tests: the window's presentation buffer (the newest
// picture kept, frames shown and dropped counted) and its title text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/presenters/window/presentation_buffer.h"
#include "host/presenters/window/window_title.h"

namespace {

using host::FrameRates;
using host::PresentationBuffer;
using host::ScreenView;

uint32_t FirstPixel(const PresentationBuffer::Picture& p) {
    return static_cast<const uint32_t*>(p.pixels)[0];
}

TEST(PresentationBuffer, TakesTheNewestPictureAndCountsTheOthersDropped) {
    PresentationBuffer buffer;
    buffer.reset(2, 2, 32);
    std::vector<uint32_t> px(4);
    for (uint32_t f = 1; f <= 10; ++f) {
        px.assign(4, 0x100 + f);
        buffer.put(ScreenView{px.data(), 2, 2, 32}, f, 1000);
    }
    PresentationBuffer::Picture p;
    ASSERT_TRUE(buffer.take(&p, 1000));
    EXPECT_EQ(p.frame, 10u);
    EXPECT_EQ(FirstPixel(p), 0x10Au);
    buffer.release();
    host::FrameTotals t = buffer.totals();
    EXPECT_EQ(t.swapped, 10u);
    EXPECT_EQ(t.shown, 1u);
    EXPECT_EQ(t.dropped, 9u);
    // Nothing new: nothing to take, unless asked again (the window was uncovered).
    EXPECT_FALSE(buffer.take(&p, 1000));
    ASSERT_TRUE(buffer.take(&p, 1000, true));
    EXPECT_EQ(p.frame, 10u);
    buffer.release();
    EXPECT_EQ(buffer.totals().shown, 1u);
}

TEST(PresentationBuffer, APictureBeingDrawnIsNotOverwritten) {
    PresentationBuffer buffer;
    buffer.reset(1, 1, 32);
    uint32_t a = 0xA, b = 0xB, c = 0xC;
    buffer.put(ScreenView{&a, 1, 1, 32}, 1, 0);
    PresentationBuffer::Picture drawing;
    ASSERT_TRUE(buffer.take(&drawing, 0));
    // Two more while the first is drawn: they go to the other slots.
    buffer.put(ScreenView{&b, 1, 1, 32}, 2, 0);
    buffer.put(ScreenView{&c, 1, 1, 32}, 3, 0);
    EXPECT_EQ(FirstPixel(drawing), 0xAu);
    buffer.release();
    EXPECT_TRUE(buffer.waiting());
    PresentationBuffer::Picture next;
    ASSERT_TRUE(buffer.take(&next, 0));
    EXPECT_EQ(FirstPixel(next), 0xCu);
    buffer.release();
    EXPECT_FALSE(buffer.waiting());
    host::FrameTotals t = buffer.totals();
    EXPECT_EQ(t.shown, 2u);
    EXPECT_EQ(t.dropped, 1u);  // frame 2
}

TEST(PresentationBuffer, PicturesBetweenSwapsAreNoFrames) {
    // A menu drawn before the first swap (frame 0) and redrawn after a swap (the same number)
    // is shown but counts as no frame, shown or dropped.
    PresentationBuffer buffer;
    buffer.reset(1, 1, 16);
    uint16_t px = 0xFFFF;
    PresentationBuffer::Picture p;
    buffer.put(ScreenView{&px, 1, 1, 16}, 0, 0);
    ASSERT_TRUE(buffer.take(&p, 0));
    buffer.release();
    buffer.put(ScreenView{&px, 1, 1, 16}, 1, 0);
    buffer.put(ScreenView{&px, 1, 1, 16}, 1, 0);
    ASSERT_TRUE(buffer.take(&p, 0));
    buffer.release();
    buffer.put(ScreenView{&px, 1, 1, 16}, 1, 0);
    ASSERT_TRUE(buffer.take(&p, 0));
    buffer.release();
    host::FrameTotals t = buffer.totals();
    EXPECT_EQ(t.swapped, 1u);
    EXPECT_EQ(t.shown, 1u);
    EXPECT_EQ(t.dropped, 0u);
}

TEST(PresentationBuffer, RatesCoverTheLastSecond) {
    PresentationBuffer buffer;
    buffer.reset(1, 1, 32);
    uint32_t px = 0;
    PresentationBuffer::Picture p;
    // 100 frames over a second, every third one taken for the window.
    for (uint64_t f = 1; f <= 100; ++f) {
        buffer.put(ScreenView{&px, 1, 1, 32}, f, 5000 + f * 10 - 10);
        if (f % 3 == 0 && buffer.take(&p, 5000 + f * 10 - 10)) buffer.release();
    }
    FrameRates r = buffer.rates(5995);
    EXPECT_EQ(r.swapped, 100u);
    EXPECT_EQ(r.shown, 33u);
    EXPECT_EQ(r.dropped, 66u);  // of frames 1-99, 33 taken; frame 100 waits
    EXPECT_EQ(buffer.rates(7100).swapped, 0u);
}

TEST(PresentationBuffer, ResetForgetsPicturesAndCounts) {
    PresentationBuffer buffer;
    buffer.reset(1, 1, 32);
    uint32_t px = 1;
    buffer.put(ScreenView{&px, 1, 1, 32}, 5, 0);
    buffer.reset(2, 1, 16);
    PresentationBuffer::Picture p;
    EXPECT_FALSE(buffer.take(&p, 0, true));
    EXPECT_EQ(buffer.totals().swapped, 0u);
    EXPECT_EQ(buffer.lastFrame(), 0u);
    // A new run's frames count from 1 again.
    uint16_t two[2] = {1, 2};
    buffer.put(ScreenView{two, 2, 1, 16}, 1, 0);
    ASSERT_TRUE(buffer.take(&p, 0));
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.depth, 16);
    buffer.release();
    EXPECT_EQ(buffer.totals().dropped, 0u);
}

TEST(WindowTitle, NamesTheRatesTheWindowShows) {
    struct Case {
        bool frames;
        FrameRates rates;
        const char* want;
        const char* status = "";
    } cases[] = {
        {false, {0, 0, 0}, "velkar - velkar_02"},
        {false, {93, 60, 33}, "velkar - velkar_02"},  // no frame swapped yet: no rate
        {true, {0, 0, 0}, "velkar - velkar_02 - 0 fps"},
        {true, {58, 58, 0}, "velkar - velkar_02 - 58 fps"},
        {true, {93, 60, 33}, "velkar - velkar_02 - 93 fps, shown 60, dropped 33"},
        {true, {560, 60, 500}, "velkar - velkar_02 - 560 fps, shown 60, dropped 500"},
        {true, {60, 59, 0}, "velkar - velkar_02 - 60 fps, shown 59, dropped 0"},
        // The run clock's state comes last.
        {false, {0, 0, 0}, "velkar - velkar_02 - paused", "paused"},
        {true, {58, 58, 0}, "velkar - velkar_02 - 58 fps - speed 2x", "speed 2x"},
        {true, {93, 60, 33}, "velkar - velkar_02 - 93 fps, shown 60, dropped 33 - fast 8x",
         "fast 8x"},
    };
    for (const Case& c : cases) {
        char title[128];
        host::FormatWindowTitle(title, sizeof title, "velkar - velkar_02", c.frames, c.rates,
                                c.status);
        EXPECT_EQ(std::string(title), c.want);
    }
    char tiny[8];
    host::FormatWindowTitle(tiny, sizeof tiny, "velkar - velkar_02", true, FrameRates{1, 1, 0});
    EXPECT_EQ(std::string(tiny), "velkar ");
}

}  // namespace
