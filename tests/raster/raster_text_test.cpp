// raster_text_test.cpp - test side: the shared text drawing (raster/): FreeType faces laid
// on a line in the screen's and the tools' styles, and lines kept glyph by glyph.
#include <gtest/gtest.h>

#include <vector>

#include "raster/font.h"
#include "raster/text_line.h"

namespace raster {
namespace {

std::unique_ptr<Font> OpenFont(int size) {
    Font::OpenError why = Font::OpenError::kFile;
    std::unique_ptr<Font> font = Font::Open(RASTER_TEST_FONT, &why);
    EXPECT_EQ(why, Font::OpenError::kNone);
    if (font) {
        EXPECT_TRUE(font->setPixelSize(size));
    }
    return font;
}

std::vector<PlacedGlyph> Glyphs(const Font& font, const std::u32string& text,
                                const TextStyle& style, int x = 0, int baseline = 0,
                                LineLayout* layout = nullptr) {
    std::vector<PlacedGlyph> out;
    LineLayout l = font.layout(text, style, x, baseline, [&](const PlacedGlyph& g) {
        PlacedGlyph kept = g;
        kept.coverage = nullptr;  // only valid during the call
        out.push_back(kept);
    });
    if (layout) *layout = l;
    return out;
}

TEST(RasterFont, OpeningReportsAMissingFileAndSizesMustBePositive) {
    Font::OpenError why = Font::OpenError::kNone;
    EXPECT_EQ(Font::Open("/nonexistent/font.ttf", &why), nullptr);
    EXPECT_EQ(why, Font::OpenError::kFile);
    std::unique_ptr<Font> font = OpenFont(20);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->setPixelSize(0));
    EXPECT_FALSE(font->setPixelSize(-3));
    EXPECT_GT(font->ascender(), 10);
    EXPECT_GT(font->lineHeight(), font->ascender());
}

TEST(RasterFont, KerningPullsAVTogetherOnlyWhenAsked) {
    std::unique_ptr<Font> font = OpenFont(40);
    ASSERT_NE(font, nullptr);
    TextStyle kerned;
    kerned.kerning = true;
    const long plain = font->advance(U"AV", TextStyle{});
    const long tight = font->advance(U"AV", kerned);
    EXPECT_LT(tight, plain);
    // The V lands as much further left as the line got shorter.
    const auto a = Glyphs(*font, U"AV", TextStyle{});
    const auto b = Glyphs(*font, U"AV", kerned);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].x, b[0].x);
    EXPECT_EQ((a[1].x - b[1].x) * 64, plain - tight);
}

// Hinting rounds advances to whole pixels, so a line's glyphs land the same wherever it starts.
TEST(RasterFont, ThePenStaysOnWholePixelsAndTheOriginShiftsEveryGlyph) {
    const std::u32string text = U"Velkar 3D: Triangle, Cube & Skybox";
    for (const TextStyle& style : {TextStyle{}, TextStyle::Screen()})
        for (int size : {9, 13, 16, 26, 44}) {
            SCOPED_TRACE(size);
            std::unique_ptr<Font> font = OpenFont(size);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->advance(text, style) % 64, 0);
            LineLayout at0, at;
            const auto here = Glyphs(*font, text, style, 0, 0, &at0);
            const auto there = Glyphs(*font, text, style, -7, 30, &at);
            EXPECT_TRUE(at0.complete);
            EXPECT_EQ(at0.pen, font->advance(text, style));
            EXPECT_EQ(at.pen, at0.pen - 7 * 64);
            ASSERT_EQ(here.size(), there.size());
            for (size_t i = 0; i < here.size(); ++i) {
                EXPECT_EQ(there[i].x, here[i].x - 7);
                EXPECT_EQ(there[i].y, here[i].y + 30);
                EXPECT_EQ(there[i].width, here[i].width);
            }
        }
}

TEST(RasterFont, ControlCharactersAreBlanksOnlyInTheScreenStyle) {
    std::unique_ptr<Font> font = OpenFont(20);
    ASSERT_NE(font, nullptr);
    TextStyle blanks;
    blanks.controlsAsBlanks = true;
    EXPECT_TRUE(Glyphs(*font, U"\t\x7F", blanks).empty());
    EXPECT_EQ(font->advance(U"\t\x7F", blanks), font->advance(U"  ", TextStyle{}));
    // As the tools take it, a tab is a code point the face has no glyph for: its box is drawn.
    EXPECT_EQ(Glyphs(*font, U"\t", TextStyle{}).size(), 1u);
}

TEST(RasterText, Latin1TakesEveryByteAsItsOwnCodePoint) {
    EXPECT_EQ(Latin1("A\xE9\xFF"), (std::u32string{U'A', U'\u00E9', U'\u00FF'}));
    EXPECT_EQ(Latin1(std::string("\0z", 2)), (std::u32string{U'\0', U'z'}));
}

TEST(RasterText, ALineKeepsItsGlyphsInsideItsInkBox) {
    std::unique_ptr<Font> font = OpenFont(30);
    ASSERT_NE(font, nullptr);
    const TextLine line = LayOutLine(*font, U"T j.", TextStyle{});
    ASSERT_EQ(line.glyphs.size(), 3u);  // the blank has no ink
    int left = 1 << 30, right = -(1 << 30), top = 1 << 30, bottom = -(1 << 30);
    for (const TextLine::Glyph& g : line.glyphs) {
        left = std::min(left, g.x);
        right = std::max(right, g.x + g.mask.width);
        top = std::min(top, g.y);
        bottom = std::max(bottom, g.y + g.mask.height);
    }
    EXPECT_EQ(line.left, left);
    EXPECT_EQ(line.right, right);
    EXPECT_EQ(line.top, top);
    EXPECT_EQ(line.bottom, bottom);
    EXPECT_LT(line.top, 0);     // above the baseline
    EXPECT_GT(line.bottom, 0);  // the j's tail below it
    const Mask m = line.mask();
    EXPECT_EQ(m.width, right - left);
    EXPECT_EQ(m.height, bottom - top);
    // Every glyph's coverage is in the line's mask where the glyph lies.
    for (const TextLine::Glyph& g : line.glyphs)
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x)
                ASSERT_GE(m.at(g.x - left + x, g.y - top + y), g.mask.at(x, y));
    EXPECT_TRUE(LayOutLine(*font, U"   ", TextStyle{}).mask().alpha.empty());
}

TEST(RasterText, OverlappingGlyphsKeepTheGreaterCoverage) {
    TextLine line;
    line.glyphs.push_back({0, 0, Mask{2, 1, {100, 200}}});
    line.glyphs.push_back({1, 0, Mask{2, 1, {150, 50}}});
    line.left = 0;
    line.right = 3;
    line.top = 0;
    line.bottom = 1;
    EXPECT_EQ(line.mask().alpha, (std::vector<uint8_t>{100, 200, 50}));
}

}  // namespace
}  // namespace raster
