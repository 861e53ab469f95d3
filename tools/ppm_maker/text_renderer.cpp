// text_renderer.cpp - build-time tool (outside the plug-in boundary): a label through the
// shared text drawing into one coverage mask.
#include "text_renderer.h"

#include "raster/text_line.h"

namespace ppm_maker {

// Opens one font, then lays out each label with it and cuts the mask. Failures are kept as text in
// error_; an empty mask alone does not tell a failure from a label without ink, so callers must
// read error() too. Without a font, render() returns early and the constructor's message stands.
TextRenderer::TextRenderer(const std::string& fontPath) {
    raster::Font::OpenError why = raster::Font::OpenError::kNone;
    font_ = raster::Font::Open(fontPath, &why);
    if (why == raster::Font::OpenError::kFreeType) error_ = "FreeType could not start";
    if (why == raster::Font::OpenError::kFile) error_ = "cannot load the font " + fontPath;
}

TextRenderer::~TextRenderer() = default;

Mask TextRenderer::render(const std::string& text, int pixelSize, int quarterTurns) {
    if (!font_) return Mask{};
    if (!font_->setPixelSize(pixelSize)) {
        error_ = "the font has no size " + std::to_string(pixelSize);
        return Mask{};
    }
    const raster::TextLine line =
        raster::LayOutLine(*font_, raster::Latin1(text), raster::TextStyle{});
    if (!line.layout.complete) {
        error_ = std::string("the font cannot draw '") +
                 static_cast<char>(line.layout.firstMissing) + "'";
        return Mask{};
    }
    // Blank text is no failure, so error_ is left alone.
    if (line.empty()) return Mask{};
    return TurnClockwise(line.mask(), quarterTurns);
}

}  // namespace ppm_maker
