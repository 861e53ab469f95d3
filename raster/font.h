// font.h - shared text drawing, outside the plug-in boundary (the host's menus and the
// build-time tools): one TrueType face through FreeType, a line of text laid out glyph by glyph.
//
// Texts are Unicode code points. A glyph the face lacks comes out as its missing-glyph shape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace raster {

// How a line is laid out. The screen wants light hinting and kerning; the tools' labels keep
// the face's own hinting and no kerning, as their pictures were first made. Hinting of either
// kind rounds FreeType's advances and kerning to whole pixels, so the pen always stands on one.
struct TextStyle {
    bool lightHinting = false;      // FreeType's light hinting: crisp small sizes, true shapes
    bool kerning = false;           // the face's kerning between neighbouring glyphs
    bool controlsAsBlanks = false;  // code points below 0x20 and 0x7F drawn as spaces

    static TextStyle Screen() { return TextStyle{true, true, true}; }
};

// One glyph's anti-aliased coverage where it lands: its top-left pixel at x, y.
struct PlacedGlyph {
    int x = 0, y = 0;
    int width = 0, height = 0;
    int pitch = 0;                      // bytes from one row to the next
    const uint8_t* coverage = nullptr;  // 0 none to 255 full; only during the call that has it
    uint8_t at(int col, int row) const { return coverage[static_cast<long>(row) * pitch + col]; }
};

// What laying out a line came to.
struct LineLayout {
    long pen = 0;               // where the pen stopped, in 1/64 pixels
    bool complete = true;       // every glyph loaded (and, when drawn, rendered)
    char32_t firstMissing = 0;  // the first code point that did not, when not complete
};

class Font {
  public:
    enum class OpenError { kNone, kFreeType, kFile };
    // The face in the font file; none, and why, when FreeType cannot start or read the file.
    static std::unique_ptr<Font> Open(const std::string& path, OpenError* error = nullptr);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The size that glyphs come at from now on, in pixels; false if the face has no such size.
    bool setPixelSize(int pixels);
    int ascender() const;    // whole pixels above the baseline at this size, rounded up
    int lineHeight() const;  // whole pixels from one baseline to the next, rounded up

    // Lays text out with the pen starting at x on the baseline; every glyph with ink goes to
    // draw. A glyph that does not load or render is left out and the pen does not move for it.
    LineLayout layout(const std::u32string& text, const TextStyle& style, int x, int baseline,
                      const std::function<void(const PlacedGlyph&)>& draw) const;
    // How far the pen moves over the text, in 1/64 pixels (nothing is rendered).
    long advance(const std::u32string& text, const TextStyle& style) const;

  private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face);
    LineLayout run(const std::u32string& text, const TextStyle& style, long pen, int baseline,
                   const std::function<void(const PlacedGlyph&)>* draw) const;
    std::unique_ptr<Face> face_;
};

// Bytes taken one by one as code points (Latin-1): the tools' sources hold labels that way.
std::u32string Latin1(const std::string& bytes);

}  // namespace raster
