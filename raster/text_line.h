// text_line.h - shared text drawing, outside the plug-in boundary (the build-time tools): a
// line of text kept glyph by glyph, with the box around its ink, for placing it as a whole.
#pragma once

#include <string>
#include <vector>

#include "raster/font.h"
#include "raster/mask.h"

namespace raster {

struct TextLine {
    struct Glyph {
        int x = 0, y = 0;  // top left, the pen starting at 0 on a baseline at y = 0
        Mask mask;
    };
    std::vector<Glyph> glyphs;  // those with ink, in the text's order
    // The ink's box around them (right and bottom just outside it); all 0 without ink.
    int left = 0, top = 0, right = 0, bottom = 0;
    LineLayout layout;

    bool empty() const { return glyphs.empty(); }
    // The glyphs as one mask over the ink box; where glyphs overlap, the greater coverage.
    Mask mask() const;
};

// The text at the font's present size.
TextLine LayOutLine(const Font& font, const std::u32string& text, const TextStyle& style);

}  // namespace raster
