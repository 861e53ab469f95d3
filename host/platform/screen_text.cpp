// screen_text.cpp - host side: measuring, fitting and blending menu text, laid out by the
// shared text drawing.
#include "host/platform/screen_text.h"

#include <cstdio>

#include "host/platform/plugin_loader.h"
#include "host/platform/text_plugin.h"

namespace host {

namespace {

// The text plug-in, loaded by the first renderer; its failure is told once.
const TextPluginTable* TextPlugin() {
    // A function's static is initialised once, even with several threads arriving together, so a
    // null from a failed load is kept and not tried again.
    static const TextPluginTable* const table = [] {
        std::string error;
        const TextPluginTable* loaded = LoadPluginTable<TextPluginTable>(
            "velkar_text.so", VELKAR_TEXT_PLUGIN_ENTRY, kTextPluginVersion, "text plug-in", &error);
        if (!loaded) std::fprintf(stderr, "%s: no text is drawn\n", error.c_str());
        return loaded;
    }();
    return table;
}

}  // namespace

// Takes over face, which the destructor closes through the same table; text must not be null.
TextRenderer::TextRenderer(const TextPluginTable* text, TextFace* face) : text_(text), face_(face) {
    ascender_ = text_->ascender(face_);
    lineHeight_ = text_->lineHeight(face_);
}

TextRenderer::~TextRenderer() { text_->close(face_); }

std::unique_ptr<TextRenderer> TextRenderer::Open(const std::vector<std::string>& fontPaths,
                                                 int pixelSize) {
    // Checked first, so that a size out of range does not load the plug-in.
    if (pixelSize <= 0 || pixelSize > 256) return nullptr;
    const TextPluginTable* text = TextPlugin();
    if (!text) return nullptr;
    for (const std::string& path : fontPaths) {
        raster::Font::OpenError why = raster::Font::OpenError::kNone;
        TextFace* face = text->open(path, &why);
        // This error ends the whole search, while a path that merely gives no face moves on to the
        // next.
        if (why == raster::Font::OpenError::kFreeType) return nullptr;
        if (!face) continue;
        if (!text->setPixelSize(face, pixelSize)) {
            // No renderer owns the face yet, so it has to be closed here.
            text->close(face);
            continue;
        }
        return std::unique_ptr<TextRenderer>(new TextRenderer(text, face));
    }
    return nullptr;
}

int TextRenderer::measure(const std::u32string& text) const {
    // The advance comes in 64ths of a pixel and is rounded up, so that a part pixel counts as a
    // whole one: 640 gives 10, 641 gives 11.
    return static_cast<int>((text_->advance(face_, text, raster::TextStyle::Screen()) + 63) >> 6);
}

std::u32string TextRenderer::fit(const std::u32string& text, int maxWidth) const {
    if (measure(text) <= maxWidth) return text;
    const std::u32string ellipsis = U"\u2026";
    // Tries ever shorter heads, down to the ellipsis alone at keep 0. Spaces at the cut are
    // dropped first, so "Open file" cut after five characters becomes "Open…" with no gap. Each
    // try is measured afresh with its ellipsis.
    for (size_t keep = text.size(); keep-- > 0;) {
        std::u32string cut = text.substr(0, keep);
        while (!cut.empty() && cut.back() == U' ') cut.pop_back();
        cut += ellipsis;
        if (measure(cut) <= maxWidth) return cut;
    }
    // Not even the ellipsis fits, so nothing is to be drawn.
    return std::u32string();
}

int TextRenderer::draw(Canvas& canvas, int x, int baseline, const std::u32string& text,
                       Rgb colour) const {
    const raster::LineLayout line = text_->layout(
        face_, text, raster::TextStyle::Screen(), x, baseline,
        [&](const raster::PlacedGlyph& glyph) {
            // Glyph pixels may lie outside the canvas: blend drops those, and the ones with no
            // coverage.
            for (int row = 0; row < glyph.height; ++row)
                for (int col = 0; col < glyph.width; ++col)
                    canvas.blend(glyph.x + col, glyph.y + row, colour, glyph.at(col, row));
        });
    // The pen is a position in 64ths that includes the starting x: from x 10, a pen of 1610 gives
    // 25 - 10 = 15. This rounds down where measure rounds up, so the two can differ by a pixel.
    return static_cast<int>((line.pen >> 6) - x);
}

// The paths are not checked here; TextRenderer::Open tries them in order. The name is the outer
// loop, so bold is sought in all four directories before regular: eight paths for bold, four
// otherwise.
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
