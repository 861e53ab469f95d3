// text_plugin_entry.cpp - plug-in side (velkar_text.so): the shared text drawing's faces behind
// the text plug-in's table, for velkar's screen text.
#include <memory>

#include "host/platform/text_plugin.h"

namespace host {

// Puts one raster::Font behind a handle opaque to the host, with free functions that forward to it
// and a constant table that the exported entry point hands out.
struct TextFace {
    std::unique_ptr<raster::Font> font;
};

namespace {

TextFace* Open(const std::string& path, raster::Font::OpenError* error) {
    std::unique_ptr<raster::Font> font = raster::Font::Open(path, error);
    // The caller owns the handle and gives it back through Close; when no font opens, the answer
    // is null.
    return font ? new TextFace{std::move(font)} : nullptr;
}

void Close(TextFace* face) { delete face; }

bool SetPixelSize(TextFace* face, int pixels) { return face->font->setPixelSize(pixels); }

int Ascender(const TextFace* face) { return face->font->ascender(); }

int LineHeight(const TextFace* face) { return face->font->lineHeight(); }

raster::LineLayout Layout(const TextFace* face, const std::u32string& text,
                          const raster::TextStyle& style, int x, int baseline,
                          const std::function<void(const raster::PlacedGlyph&)>& draw) {
    return face->font->layout(text, style, x, baseline, draw);
}

long Advance(const TextFace* face, const std::u32string& text, const raster::TextStyle& style) {
    return face->font->advance(text, style);
}

// Filled by position, so the order must follow TextPluginTable's fields: swapping Ascender and
// LineHeight, which share a signature, would still compile.
const TextPluginTable kTable = {kTextPluginVersion, Open,       Close,  SetPixelSize,
                                Ascender,           LineHeight, Layout, Advance};

}  // namespace

}  // namespace host

// C linkage keeps the symbol's name equal to the VELKAR_TEXT_PLUGIN_ENTRY string.
extern "C" __attribute__((visibility("default"))) const host::TextPluginTable* velkar_text_plugin(
    void) {
    return &host::kTable;
}
