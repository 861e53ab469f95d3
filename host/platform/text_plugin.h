// text_plugin.h - host side: the boundary between velkar and its text plug-in (velkar_text.so),
// which holds the shared text drawing (raster/font.h) and FreeType.
//
// FreeType and the libraries it needs (libpng, zlib, brotli) are mapped only once a menu or a
// window's text is drawn; screen_text.cpp reaches the faces through this table. Both sides are
// built together from this tree, so the table may carry C++ types.
#pragma once

#include <functional>
#include <string>

#include "raster/font.h"

namespace host {

// One face at its present size, the plug-in's own.
struct TextFace;

struct TextPluginTable {
    // kTextPluginVersion of the plug-in's build; velkar refuses any other.
    int version;
    // raster::Font's Open, setPixelSize, ascender, lineHeight, layout and advance, on a face.
    TextFace* (*open)(const std::string& path, raster::Font::OpenError* error);
    void (*close)(TextFace* face);
    bool (*setPixelSize)(TextFace* face, int pixels);
    int (*ascender)(const TextFace* face);
    int (*lineHeight)(const TextFace* face);
    raster::LineLayout (*layout)(const TextFace* face, const std::u32string& text,
                                 const raster::TextStyle& style, int x, int baseline,
                                 const std::function<void(const raster::PlacedGlyph&)>& draw);
    long (*advance)(const TextFace* face, const std::u32string& text,
                    const raster::TextStyle& style);
};

constexpr int kTextPluginVersion = 1;

}  // namespace host

// The plug-in's entry point: its table, valid as long as the plug-in stays loaded.
#define VELKAR_TEXT_PLUGIN_ENTRY "velkar_text_plugin"
extern "C" const host::TextPluginTable* velkar_text_plugin(void);
