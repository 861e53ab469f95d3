// text_renderer.h - build-time tool (outside the plug-in boundary): the face labels' text.
//
// Renders one line of text, antialiased, into a coverage mask cut to the ink, optionally turned
// by quarter turns clockwise, so that a label can be laid on a face the way a viewer sees it.
// The glyphs come from the shared text drawing (raster/), laid out as the labels always
// were: the face's own hinting, no kerning, whole-pixel advances.
#pragma once

#include <memory>
#include <string>

#include "raster/font.h"
#include "raster/mask.h"

namespace ppm_maker {

using raster::Mask;
using raster::TurnClockwise;

class TextRenderer {
  public:
    // An empty error() after construction means the font loaded.
    explicit TextRenderer(const std::string& fontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    const std::string& error() const { return error_; }
    // The text (its bytes as Latin-1) at a pixel size, as a mask cut to its ink; quarterTurns
    // clockwise (0 to 3). Empty (0 x 0) for text without ink; error() tells of a failure.
    Mask render(const std::string& text, int pixelSize, int quarterTurns);

  private:
    std::unique_ptr<raster::Font> font_;
    std::string error_;
};

}  // namespace ppm_maker
