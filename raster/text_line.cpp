// text_line.cpp - shared text drawing, outside the plug-in boundary: collecting a laid-out line.
#include "raster/text_line.h"

#include <algorithm>

namespace raster {

// Collects a laid-out line as separate glyph masks with the box around them, and can flatten them
// into a single mask. Layout starts at the origin, so glyphs above the baseline have negative
// rows; flattening subtracts the box's corner to bring them to zero.
TextLine LayOutLine(const Font& font, const std::u32string& text, const TextStyle& style) {
    TextLine line;
    line.layout = font.layout(text, style, 0, 0, [&](const PlacedGlyph& placed) {
        TextLine::Glyph g{placed.x, placed.y, {}};
        g.mask.width = placed.width;
        g.mask.height = placed.height;
        g.mask.alpha.resize(static_cast<size_t>(placed.width) * placed.height);
        // Copied out because the coverage pointer is good only during this callback; the copy also
        // drops any padding between rows.
        for (int y = 0; y < placed.height; ++y)
            for (int x = 0; x < placed.width; ++x)
                g.mask.alpha[static_cast<size_t>(y) * placed.width + x] = placed.at(x, y);
        // The first glyph sets the box outright. Taking the minimum against the initial zeros
        // would stretch it to the origin.
        if (line.glyphs.empty()) {
            line.left = g.x;
            line.top = g.y;
            line.right = g.x + g.mask.width;
            line.bottom = g.y + g.mask.height;
        } else {
            line.left = std::min(line.left, g.x);
            line.top = std::min(line.top, g.y);
            line.right = std::max(line.right, g.x + g.mask.width);
            line.bottom = std::max(line.bottom, g.y + g.mask.height);
        }
        line.glyphs.push_back(std::move(g));
    });
    return line;
}

Mask TextLine::mask() const {
    Mask out;
    if (glyphs.empty()) return out;
    out.width = right - left;
    out.height = bottom - top;
    out.alpha.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x) {
                // With left = 2, column 1 of a glyph at x = 5 lands in column 4. The box encloses
                // every glyph, so the index stays inside the buffer.
                uint8_t& a =
                    out.alpha[static_cast<size_t>(g.y - top + y) * out.width + (g.x - left + x)];
                a = std::max(a, g.mask.at(x, y));
            }
    return out;
}

}  // namespace raster
