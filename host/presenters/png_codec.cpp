// png_codec.cpp - plug-in side (velkar_png.so): PNG rows written to a stream and PNG bytes
// decoded, through libpng, behind the PNG plug-in's table.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "host/presenters/png_plugin.h"

namespace host {

namespace {

// libpng reports errors by longjmp: nothing with a destructor may live in these frames.
bool WriteRows(FILE* file, int width, int height, uint8_t* const* rows, bool alpha) {
    const int colorType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    // Null handlers leave libpng's own: it prints the message on stderr and jumps to the setjmp
    // below, so the caller learns only that writing failed.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Must come before the libpng calls that report errors by jumping. A later failure lands here,
    // and both structs are freed by hand.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A PNG held in memory, and the first error libpng reports about it.
struct MemoryReader {
    const uint8_t* data;
    size_t size, at;
    char message[160];
};

// Feeds libpng from the bytes in memory, moving at on by each read. at never passes size, so the
// subtraction cannot wrap: with size 100 and at 96, a read of 8 exceeds the 4 left and ends the
// decoding through png_error, which does not return.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->at) png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
}

// Keeps the text in the reader, cut to 159 characters, because the jump back to DecodeRows carries
// none. libpng requires that this handler not return.
void OnPngError(png_structp png, png_const_charp text) {
    auto* reader = static_cast<MemoryReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text ? text : "a PNG error");
    png_longjmp(png, 1);
}

// Warnings are dropped; without a handler libpng would print them on stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor may live in this frame but what
// is made before the setjmp.
bool DecodeRows(MemoryReader& reader, uint32_t maxSide, int* width, int* height,
                std::vector<uint8_t>* rgb) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnPngError, OnPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, maxSide, maxSide);
    // Reads the whole picture at once as 8-bit samples: 16-bit ones are cut down, palettes become
    // RGB, alpha goes. Gray is not turned into RGB, so it arrives with one channel and is refused
    // below.
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_PACKING |
                     PNG_TRANSFORM_EXPAND,
                 nullptr);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    if (channels != 3) {
        std::snprintf(reader.message, sizeof reader.message, "not an RGB picture");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // The rows belong to info, so they are copied out before it is destroyed.
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (png_uint_32 y = 0; y < h; ++y)
        std::memcpy(rgb->data() + static_cast<size_t>(y) * w * 3, rows[y],
                    static_cast<size_t>(w) * 3);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// message starts empty, so the general words serve only when DecodeRows fails with nothing
// reported, as it may when a struct cannot be made.
bool ReadRows(const uint8_t* data, size_t size, uint32_t maxSide, int* width, int* height,
              std::vector<uint8_t>* rgb, std::string* why) {
    MemoryReader reader{data, size, 0, {0}};
    if (DecodeRows(reader, maxSide, width, height, rgb)) return true;
    if (why) *why = reader.message[0] ? reader.message : "libpng could not read it";
    return false;
}

const PngPluginTable kTable = {kPngPluginVersion, WriteRows, ReadRows};

}  // namespace

}  // namespace host

// extern "C" keeps the name unmangled, as VELKAR_PNG_PLUGIN_ENTRY spells it, and default
// visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const host::PngPluginTable* velkar_png_plugin(
    void) {
    return &host::kTable;
}
