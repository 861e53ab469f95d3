// screen_text.h - host side: anti-aliased text on the screen bitmap, for the menu control and
// the home screen.
//
// One font face at one pixel size; texts are Unicode code points. Glyphs the face lacks come
// out as its missing-glyph shape; control characters are drawn as blanks. The glyphs and their
// layout are the shared text drawing's (raster/font.h), in its screen style, reached through the
// text plug-in (text_plugin.h): FreeType is loaded the first time a renderer opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/platform/screen_canvas.h"

namespace host {

struct TextFace;
struct TextPluginTable;

class TextRenderer {
  public:
    // The first font file of the list that FreeType reads, at pixelSize; none if none reads
    // (or the text plug-in does not load, which is told on stderr once).
    static std::unique_ptr<TextRenderer> Open(const std::vector<std::string>& fontPaths,
                                              int pixelSize);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    int ascender() const { return ascender_; }      // pixels above the baseline
    int lineHeight() const { return lineHeight_; }  // pixels from one baseline to the next
    // Width in pixels of text drawn in one line.
    int measure(const std::u32string& text) const;
    // The text itself if it fits maxWidth, else its longest head that fits with "…" after it.
    std::u32string fit(const std::u32string& text, int maxWidth) const;
    // Draws text from x with its baseline at y, clipped to the canvas. Answers the advance.
    int draw(Canvas& canvas, int x, int baseline, const std::u32string& text, Rgb colour) const;

  private:
    TextRenderer(const TextPluginTable* text, TextFace* face);
    const TextPluginTable* text_;
    TextFace* face_;
    int ascender_ = 0;
    int lineHeight_ = 0;
};

// Where Debian (fonts-dejavu-core) and other systems keep DejaVu Sans, regular or bold; the
// bold list ends with the regular faces so that a missing bold still gives a font.
std::vector<std::string> DejaVuSansPaths(bool bold);

}  // namespace host
