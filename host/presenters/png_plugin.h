// png_plugin.h - host side: the boundary between velkar and its PNG plug-in (velkar_png.so),
// which holds libpng.
//
// libpng and zlib are mapped only when a PNG is written or read; png_writer.cpp keeps the files
// (their names, folders, temporaries and commits) and hands the plug-in rows and bytes. Both
// sides are built together from this tree, so the table may carry C++ types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

struct PngPluginTable {
    // kPngPluginVersion of the plug-in's build; velkar refuses any other.
    int version;
    // Writes height rows of width 8-bit RGB (or RGBA, alpha) pixels as a PNG into file. False
    // when libpng fails (the stream's error, if any, is the stream's).
    bool (*writeRows)(FILE* file, int width, int height, uint8_t* const* rows, bool alpha);
    // Decodes a PNG of size bytes as RGB888 rows top-down, refusing sides above maxSide. False
    // and libpng's words in why.
    bool (*readRows)(const uint8_t* data, size_t size, uint32_t maxSide, int* width, int* height,
                     std::vector<uint8_t>* rgb, std::string* why);
};

constexpr int kPngPluginVersion = 1;

}  // namespace host

// The plug-in's entry point: its table, valid as long as the plug-in stays loaded.
#define VELKAR_PNG_PLUGIN_ENTRY "velkar_png_plugin"
extern "C" const host::PngPluginTable* velkar_png_plugin(void);
