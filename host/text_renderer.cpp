// text_renderer.cpp - host side: FreeType glyph loading, measuring and blending for menus.
#include "host/text_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace host {

// Opens the first usable font from a list and uses it to measure, shorten and draw single lines of
// text. Open builds the FreeType handles and hands them to the renderer, which owns them from then
// on. Measuring and drawing walk the text in the same way, adding kerning and advances in 1/64
// pixels, and shortening is repeated measuring. They share the face's one glyph slot, which each
// load overwrites, so one renderer must not be used from two threads at once.
struct TextRenderer::Faces {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because closing the library also destroys the faces it still holds.
    // Either handle can be null when Open gives up on a path.
    ~Faces() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

// Light hinting keeps small sizes crisp without distorting the shapes.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

char32_t Drawable(char32_t c) { return c < 0x20 || c == 0x7F ? U' ' : c; }

}  // namespace

TextRenderer::TextRenderer(std::unique_ptr<Faces> faces) : faces_(std::move(faces)) {
    const FT_Size_Metrics& m = faces_->face->size->metrics;
    // Metrics are in 1/64 pixels; adding 63 before the shift rounds up, so 721 (about 11.3 pixels)
    // becomes 12.
    ascender_ = static_cast<int>((m.ascender + 63) >> 6);
    lineHeight_ = static_cast<int>((m.height + 63) >> 6);
}

TextRenderer::~TextRenderer() = default;

std::unique_ptr<TextRenderer> TextRenderer::Open(const std::vector<std::string>& fontPaths,
                                                 int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 256) return nullptr;
    // The first path that both opens and accepts the size wins. Each try has its own library and
    // face, which the unique_ptr releases on continue.
    for (const std::string& path : fontPaths) {
        auto faces = std::make_unique<Faces>();
        if (FT_Init_FreeType(&faces->library) != 0) return nullptr;
        if (FT_New_Face(faces->library, path.c_str(), 0, &faces->face) != 0) continue;
        if (FT_Set_Pixel_Sizes(faces->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) continue;
        return std::unique_ptr<TextRenderer>(new TextRenderer(std::move(faces)));
    }
    return nullptr;
}

int TextRenderer::measure(const std::u32string& text) const {
    FT_Face face = faces_->face;
    long width = 0;
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, Drawable(c));
        // Glyph index 0 is the missing glyph, so no kerning is applied next to one, nor before the
        // first character.
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0)
                width += kern.x;
        }
        // A glyph that does not load adds no width, yet it still becomes the left neighbour for
        // the next kerning pair.
        if (FT_Load_Glyph(face, glyph, kLoadFlags) == 0) width += face->glyph->advance.x;
        previous = glyph;
    }
    return static_cast<int>((width + 63) >> 6);
}

std::u32string TextRenderer::fit(const std::u32string& text, int maxWidth) const {
    if (measure(text) <= maxWidth) return text;
    const std::u32string ellipsis = U"\u2026";
    // Drops one more character each round, starting with the last. Spaces before the cut go too:
    // "ab cd" cut to "ab " becomes "ab" plus the ellipsis. The final round tries the ellipsis
    // alone, and if even that is too wide the result is empty.
    for (size_t keep = text.size(); keep-- > 0;) {
        std::u32string cut = text.substr(0, keep);
        while (!cut.empty() && cut.back() == U' ') cut.pop_back();
        cut += ellipsis;
        if (measure(cut) <= maxWidth) return cut;
    }
    return std::u32string();
}

int TextRenderer::draw(Canvas& canvas, int x, int baseline, const std::u32string& text,
                       Rgb colour) const {
    FT_Face face = faces_->face;
    long pen = static_cast<long>(x) * 64;  // 26.6 fixed point
    FT_UInt previous = 0;
    for (char32_t c : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, Drawable(c));
        if (previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0)
                pen += kern.x;
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, kLoadFlags) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Adding 32 rounds the pen to the nearest pixel: 671 gives 10 and 672 gives 11.
            // bitmap_top counts upward from the baseline, hence the subtraction for the row.
            int left = static_cast<int>((pen + 32) >> 6) + slot->bitmap_left;
            int top = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bm.rows; ++row) {
                const unsigned char* line = bm.buffer + static_cast<long>(row) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col)
                    canvas.blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                                 line[col]);
            }
        }
        pen += slot->advance.x;
    }
    // Rounds down where measure rounds up: 641 units from x = 10 give 10 here and 11 there.
    return static_cast<int>((pen >> 6) - x);
}

std::vector<std::string> DejaVuSansPaths(bool bold) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
                          "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
    std::vector<std::string> paths;
    // The bold name is tried in every directory before the regular one, so a system without the
    // bold file still gets the regular face.
    for (const char* name : {bold ? "DejaVuSans-Bold.ttf" : nullptr, "DejaVuSans.ttf"}) {
        if (!name) continue;
        for (const char* dir : dirs) paths.push_back(std::string(dir) + name);
    }
    return paths;
}

}  // namespace host
