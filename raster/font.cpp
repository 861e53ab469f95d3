// font.cpp - shared text drawing, outside the plug-in boundary: FreeType's glyphs laid on a line.
#include "raster/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace raster {

// Opens one font file through FreeType and walks text along a baseline, either handing each
// rendered glyph to a callback or only adding up the pen's movement. Both uses go through a single
// private walk, so kerning, hinting and blank handling follow the same rules. A pixel size must be
// set before text is laid out, and it holds until it is changed. Glyphs pass through the face's
// one slot, so a callback must not load others from the same font.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        // Face before library: closing the library destroys its remaining faces, and the face
        // would then be released twice.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font(std::unique_ptr<Face> face) : face_(std::move(face)) {}

// Defined here because the header only declares Face, and unique_ptr needs the complete type to
// delete it.
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const std::string& path, OpenError* error) {
    auto face = std::make_unique<Face>();
    OpenError why = OpenError::kNone;
    if (FT_Init_FreeType(&face->library) != 0) {
        // Cleared so that the destructor, which runs when this function returns null, does not
        // release a handle that was never made.
        face->library = nullptr;
        why = OpenError::kFreeType;
    } else if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
        face->face = nullptr;
        why = OpenError::kFile;
    }
    // Written on success as well, as kNone, so a caller's variable never keeps an earlier reason.
    if (error) *error = why;
    if (why != OpenError::kNone) return nullptr;
    return std::unique_ptr<Font>(new Font(std::move(face)));
}

bool Font::setPixelSize(int pixels) {
    // A width of 0 tells FreeType to use the height for both.
    return pixels > 0 && FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixels)) == 0;
}

int Font::ascender() const {
    return static_cast<int>((face_->face->size->metrics.ascender + 63) >> 6);
}

int Font::lineHeight() const {
    return static_cast<int>((face_->face->size->metrics.height + 63) >> 6);
}

LineLayout Font::layout(const std::u32string& text, const TextStyle& style, int x, int baseline,
                        const std::function<void(const PlacedGlyph&)>& draw) const {
    return run(text, style, static_cast<long>(x) * 64, baseline, &draw);
}

long Font::advance(const std::u32string& text, const TextStyle& style) const {
    return run(text, style, 0, 0, nullptr).pen;
}

LineLayout Font::run(const std::u32string& text, const TextStyle& style, long pen, int baseline,
                     const std::function<void(const PlacedGlyph&)>* draw) const {
    FT_Face face = face_->face;
    const FT_Int32 loadFlags = style.lightHinting ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT;
    LineLayout out;
    auto missing = [&](char32_t c) {
        // complete must be tested before it is cleared: that is what keeps the first missing code
        // point rather than the last.
        if (out.complete) out.firstMissing = c;
        out.complete = false;
    };
    FT_UInt previous = 0;
    for (char32_t c : text) {
        // Replaced before the lookup, so the blank's glyph supplies the advance, and a failure is
        // reported as a space.
        if (style.controlsAsBlanks && (c < 0x20 || c == 0x7F)) c = U' ';
        const FT_UInt glyph = FT_Get_Char_Index(face, c);
        if (style.kerning && previous && glyph && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern) == 0)
                pen += kern.x;
        }
        previous = glyph;
        if (FT_Load_Glyph(face, glyph, loadFlags) != 0) {
            missing(c);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        if (draw) {
            // Rendering happens only when drawing. A glyph that loads but does not render
            // therefore moves the pen in advance but not in layout.
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
                missing(c);
                continue;
            }
            const FT_Bitmap& bm = slot->bitmap;
            // A space has no pixels, so draw is not called for it, but the pen still moves on
            // below.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0)
                (*draw)(PlacedGlyph{static_cast<int>((pen + 32) >> 6) + slot->bitmap_left,
                                    baseline - slot->bitmap_top, static_cast<int>(bm.width),
                                    static_cast<int>(bm.rows), bm.pitch, bm.buffer});
        }
        pen += slot->advance.x;
    }
    out.pen = pen;
    return out;
}

std::u32string Latin1(const std::string& bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    // Read as unsigned char so that bytes from 0x80 up do not turn negative where char is signed:
    // 0xE9 becomes U+00E9.
    for (unsigned char b : bytes) text.push_back(b);
    return text;
}

}  // namespace raster
