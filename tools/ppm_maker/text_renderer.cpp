// text_renderer.cpp - build-time tool: one line of text through FreeType into a coverage mask.
#include "text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

namespace ppm_maker {

struct TextRenderer::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

TextRenderer::TextRenderer(const std::string& fontPath) : ft_(std::make_unique<Library>()) {
    if (FT_Init_FreeType(&ft_->library) != 0) {
        error_ = "FreeType could not start";
        return;
    }
    if (FT_New_Face(ft_->library, fontPath.c_str(), 0, &ft_->face) != 0) {
        ft_->face = nullptr;
        error_ = "cannot load the font " + fontPath;
    }
}

TextRenderer::~TextRenderer() = default;

Mask TextRenderer::render(const std::string& text, int pixelSize, int quarterTurns) {
    Mask empty;
    if (!ft_->face) return empty;
    if (FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error_ = "the font has no size " + std::to_string(pixelSize);
        return empty;
    }
    // Lay the glyphs on a baseline at y = 0 first, to know the ink's extent.
    struct Glyph {
        int x, y;  // top left, relative to the pen origin
        Mask mask;
    };
    std::vector<Glyph> glyphs;
    int penX = 0;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (unsigned char ch : text) {
        if (FT_Load_Char(ft_->face, ch, FT_LOAD_RENDER) != 0) {
            error_ = std::string("the font cannot draw '") + static_cast<char>(ch) + "'";
            return empty;
        }
        const FT_GlyphSlot slot = ft_->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph g{penX + slot->bitmap_left, -slot->bitmap_top, {}};
        g.mask.width = static_cast<int>(bitmap.width);
        g.mask.height = static_cast<int>(bitmap.rows);
        g.mask.alpha.resize(static_cast<size_t>(g.mask.width) * g.mask.height);
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x)
                g.mask.alpha[static_cast<size_t>(y) * g.mask.width + x] =
                    bitmap.buffer[y * bitmap.pitch + x];
        if (g.mask.width > 0 && g.mask.height > 0) {
            left = std::min(left, g.x);
            top = std::min(top, g.y);
            right = std::max(right, g.x + g.mask.width);
            bottom = std::max(bottom, g.y + g.mask.height);
            glyphs.push_back(std::move(g));
        }
        penX += static_cast<int>(slot->advance.x >> 6);
    }
    if (glyphs.empty()) return empty;

    Mask line;
    line.width = right - left;
    line.height = bottom - top;
    line.alpha.assign(static_cast<size_t>(line.width) * line.height, 0);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.mask.height; ++y)
            for (int x = 0; x < g.mask.width; ++x) {
                uint8_t& a =
                    line.alpha[static_cast<size_t>(g.y - top + y) * line.width + (g.x - left + x)];
                a = std::max(a, g.mask.at(x, y));
            }
    return TurnClockwise(line, quarterTurns);
}

Mask TurnClockwise(const Mask& mask, int quarterTurns) {
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    Mask out = mask;
    for (int turn = 0; turn < quarterTurns; ++turn) {
        Mask in = out;
        out.width = in.height;
        out.height = in.width;
        // Clockwise: the bottom-left corner goes to the top left.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.alpha[static_cast<size_t>(y) * out.width + x] = in.at(y, in.height - 1 - x);
    }
    return out;
}

}  // namespace ppm_maker
