// text_renderer.h - build-time tool (outside the plug-in boundary): labels drawn with FreeType.
//
// Renders one line of text, antialiased, into a coverage mask cut to the ink, optionally turned
// by quarter turns clockwise, so that a label can be laid on a face the way a viewer sees it.
#pragma once

#include <memory>
#include <string>

#include "canvas.h"

namespace ppm_maker {

class TextRenderer {
  public:
    // An empty error() after construction means the font loaded.
    explicit TextRenderer(const std::string& fontPath);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    const std::string& error() const { return error_; }
    // The text at a pixel size, as a mask cut to its ink; quarterTurns clockwise (0 to 3).
    // Empty (0 x 0) for text without ink; error() tells of a failure.
    Mask render(const std::string& text, int pixelSize, int quarterTurns);

  private:
    struct Library;
    std::unique_ptr<Library> ft_;
    std::string error_;
};

// The mask turned clockwise by quarter turns.
Mask TurnClockwise(const Mask& mask, int quarterTurns);

}  // namespace ppm_maker
