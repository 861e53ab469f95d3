// window_notices_test.cpp - test side: the window's notices and recording mark as pictures: a
// notice lasts its time and no longer, fits the width it is given, has text on its box; the mark
// comes and goes with the recording.
#include "host/presenters/window/window_notices.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using host::WindowNotices;

// Pixels of badge that are not its background: the text.
size_t Inked(const WindowNotices::Badge& badge, uint32_t background) {
    return static_cast<size_t>(std::count_if(badge.pixels.begin(), badge.pixels.end(),
                                             [&](uint32_t p) { return p != background; }));
}

TEST(WindowNotices, ANoticeLastsItsTimeFitsItsWidthAndHasText) {
    WindowNotices notices;
    EXPECT_EQ(notices.notice(0), nullptr);
    struct Case {
        const char* text;
        int maxWidth;
    };
    for (const Case& c : {Case{"shot velkar_02-shot-1.png", 1000}, Case{"capture written", 400},
                          Case{"capturing: a-very-long-name-of-a-capture-file.gif (F9 stops)", 150}}) {
        uint64_t version = notices.version();
        notices.show(c.text, 5000, c.maxWidth);
        EXPECT_GT(notices.version(), version) << c.text;
        const WindowNotices::Badge* shown = notices.notice(5000);
        ASSERT_NE(shown, nullptr) << c.text;
        EXPECT_LE(shown->width, c.maxWidth) << c.text;
        EXPECT_GT(shown->height, 10) << c.text;
        EXPECT_EQ(shown->pixels.size(), static_cast<size_t>(shown->width) * shown->height);
        EXPECT_GT(Inked(*shown, WindowNotices::kNoticeBackground), 20u) << c.text;
        EXPECT_EQ(shown->pixels[0], WindowNotices::kNoticeBackground) << c.text;
        EXPECT_NE(notices.notice(5000 + WindowNotices::kShowMs - 1), nullptr) << c.text;
        EXPECT_EQ(notices.notice(5000 + WindowNotices::kShowMs), nullptr) << c.text;
        EXPECT_EQ(notices.noticeEndsMs(), 5000 + WindowNotices::kShowMs);
    }
    // A longer text is cut to fit, not drawn past the width.
    notices.show(std::string(300, 'W'), 0, 200);
    EXPECT_LE(notices.notice(0)->width, 200);
}

TEST(WindowNotices, TheMarkShowsWhileRecording) {
    WindowNotices notices;
    EXPECT_EQ(notices.mark(), nullptr);
    notices.setRecording(true);
    uint64_t version = notices.version();
    ASSERT_NE(notices.mark(), nullptr);
    EXPECT_EQ(notices.mark()->pixels[0], WindowNotices::kMarkBackground);
    EXPECT_GT(Inked(*notices.mark(), WindowNotices::kMarkBackground), 10u);
    notices.setRecording(true);  // no change, nothing to draw again
    EXPECT_EQ(notices.version(), version);
    notices.setRecording(false);
    EXPECT_EQ(notices.mark(), nullptr);
    EXPECT_GT(notices.version(), version);
}

}  // namespace
