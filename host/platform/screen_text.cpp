// screen_text.cpp - host side: measuring, fitting and blending menu text, laid out by the
// shared text drawing.
#include "host/platform/screen_text.h"

#include "raster/font.h"

namespace host {

TextRenderer::TextRenderer(std::unique_ptr<raster::Font> font) : font_(std::move(font)) {
    ascender_ = font_->ascender();
    lineHeight_ = font_->lineHeight();
}

TextRenderer::~TextRenderer() = default;

std::unique_ptr<TextRenderer> TextRenderer::Open(const std::vector<std::string>& fontPaths,
                                                 int pixelSize) {
    if (pixelSize <= 0 || pixelSize > 256) return nullptr;
    for (const std::string& path : fontPaths) {
        raster::Font::OpenError why = raster::Font::OpenError::kNone;
        std::unique_ptr<raster::Font> font = raster::Font::Open(path, &why);
        if (why == raster::Font::OpenError::kFreeType) return nullptr;
        if (!font || !font->setPixelSize(pixelSize)) continue;
        return std::unique_ptr<TextRenderer>(new TextRenderer(std::move(font)));
    }
    return nullptr;
}

int TextRenderer::measure(const std::u32string& text) const {
    return static_cast<int>((font_->advance(text, raster::TextStyle::Screen()) + 63) >> 6);
}

std::u32string TextRenderer::fit(const std::u32string& text, int maxWidth) const {
    if (measure(text) <= maxWidth) return text;
    const std::u32string ellipsis = U"\u2026";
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
    const raster::LineLayout line = font_->layout(
        text, raster::TextStyle::Screen(), x, baseline, [&](const raster::PlacedGlyph& glyph) {
            for (int row = 0; row < glyph.height; ++row)
                for (int col = 0; col < glyph.width; ++col)
                    canvas.blend(glyph.x + col, glyph.y + row, colour, glyph.at(col, row));
        });
    return static_cast<int>((line.pen >> 6) - x);
}

std::vector<std::string> DejaVuSansPaths(bool bold) {
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/",
                          "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/"};
    std::vector<std::string> paths;
    for (const char* name : {bold ? "DejaVuSans-Bold.ttf" : nullptr, "DejaVuSans.ttf"}) {
        if (!name) continue;
        for (const char* dir : dirs) paths.push_back(std::string(dir) + name);
    }
    return paths;
}

}  // namespace host
