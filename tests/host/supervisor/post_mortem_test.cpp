// post_mortem_test.cpp - test side: the picture a window shows after a crash: the last frame at
// a third of its brightness, the report's first line wrapped, the rest cut to fit, the keys last.
#include <gtest/gtest.h>

#include <vector>

#include "host/supervisor/post_mortem.h"

namespace {

TEST(PostMortemPicture, DimsTheLastFrameUnderTheReportsFirstLines) {
    std::vector<uint32_t> frame(176 * 220, 0x00FF8000);  // orange
    host::ScreenView last{frame.data(), 176, 220, 32};
    std::string report =
        "velkar: velkar_crash crashed: SIGSEGV (bad memory access) at address 0x0\n"
        "  in velkar_crash.so+0x327f in (anonymous namespace)::FaultOnPurpose(unsigned short)+0x8f\n"
        "backtrace:\n  #0 a\n  #1 b\n  #2 c\n  #3 d\n  #4 e\n  #5 f\n  #6 g\n"
        "command line: velkar run velkar_crash\n";
    host::PostMortemPicture picture(last, 176, 220, 32, report, "Enter: again  Esc: leave");
    const auto* pixels = static_cast<const uint32_t*>(picture.view().pixels);
    // The bottom-right corner is frame, dimmed: 0xFF/3, 0x80/3, 0.
    EXPECT_EQ(pixels[176 * 200 + 170], 0x00552A00u);
    // Nowhere the undimmed orange.
    size_t bright = 0, text = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
        bright += pixels[i] == 0x00FF8000;
        text += pixels[i] != 0x00552A00;
    }
    EXPECT_EQ(bright, 0u);
    EXPECT_GT(text, 200u) << "no text drawn";
    // What happened first, wrapped over lines of its own; "velkar: " and indents left out;
    // the keys last.
    const std::vector<std::string>& lines = picture.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("velkar_crash crashed:", 0), 0u) << lines[0];
    EXPECT_NE((lines[0] + " " + lines[1]).find("SIGSEGV"), std::string::npos);
    EXPECT_EQ(lines.back(), "Enter: again  Esc: leave");
    for (const std::string& l : lines) EXPECT_EQ(l.rfind("velkar: ", 0), std::string::npos) << l;
    EXPECT_LE(lines.size(), host::kPostMortemLines + 3);
    // The frame it came from is left as it was.
    EXPECT_EQ(frame[0], 0x00FF8000u);
}

TEST(PostMortemPicture, OfNoFrameIsBlackWithTheReport) {
    host::PostMortemPicture picture(host::ScreenView{}, 64, 80, 16, "velkar: x quit\n", "");
    const auto* pixels = static_cast<const uint16_t*>(picture.view().pixels);
    EXPECT_EQ(pixels[64 * 80 - 1], 0u);
    ASSERT_FALSE(picture.lines().empty());
    EXPECT_EQ(picture.lines()[0].rfind("x quit", 0), 0u);
}

}  // namespace
