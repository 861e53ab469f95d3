// png_writer.cpp - host side: PNG files through libpng.
#include "host/presenters/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/platform/pixel_format.h"

namespace host {

namespace {

// libpng reports errors by longjmp: nothing with a destructor may live in these frames.
bool WriteRows(FILE* file, int width, int height, png_bytep* rows, int colorType) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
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

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > reader->size - reader->at) png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->at, count);
    reader->at += count;
}

void OnPngError(png_structp png, png_const_charp text) {
    auto* reader = static_cast<MemoryReader*>(png_get_error_ptr(png));
    std::snprintf(reader->message, sizeof reader->message, "%s", text ? text : "a PNG error");
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor may live in this frame but what
// is made before the setjmp.
bool ReadRows(MemoryReader& reader, uint32_t maxSide, int* width, int* height,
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
    rgb->resize(static_cast<size_t>(w) * h * 3);
    for (png_uint_32 y = 0; y < h; ++y)
        std::memcpy(rgb->data() + static_cast<size_t>(y) * w * 3, rows[y],
                    static_cast<size_t>(w) * 3);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// rows into file, which is then committed (output_file.h: complete under its name, or absent).
bool WritePngInto(OutputFile& file, int width, int height, png_bytep* rows, int colorType,
                  std::string* error) {
    FILE* stream = file.stream();
    if (!stream || !WriteRows(stream, width, height, rows, colorType)) {
        std::string why =
            "velkar: cannot write " + file.path() + ": libpng could not write the image";
        // libpng stops at the first failed write: the reason is then the stream's.
        if (file.failed()) file.commit(&why);
        file.abandon();
        if (error) *error = why;
        return false;
    }
    return file.commit(error);
}

// rows as path; its folder is made if needed.
bool WritePngFile(const std::string& path, int width, int height, png_bytep* rows, int colorType,
                  std::string* error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::optional<OutputFile> file = OutputFile::Open(path, "", error);
    return file && WritePngInto(*file, width, height, rows, colorType, error);
}

// The screen as RGB888 rows, each pixel scale x scale; rows point into pixels.
void ScaledRows(const ScreenView& screen, int scale, std::vector<uint8_t>& pixels,
                std::vector<png_bytep>& rows) {
    pixels = ToRGB888(screen);
    int w = screen.width * scale, h = screen.height * scale;
    if (scale > 1) {
        std::vector<uint8_t> scaled(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(
                    &scaled[(static_cast<size_t>(y) * w + x) * 3],
                    &pixels[(static_cast<size_t>(y / scale) * screen.width + x / scale) * 3], 3);
        pixels.swap(scaled);
    }
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * w * 3;
}

}  // namespace

bool WritePng(const std::string& path, const ScreenView& screen, int scale, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (scale < 1 || scale > 16) return fail("scale must be 1 to 16");
    if (!screen.pixels || screen.width < 1 || screen.height < 1) return fail("no screen");
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    ScaledRows(screen, scale, pixels, rows);
    return WritePngFile(path, screen.width * scale, screen.height * scale, rows.data(),
                        PNG_COLOR_TYPE_RGB, error);
}

bool WriteNumberedPng(const std::string& dir, const std::string& stem, const ScreenView& screen,
                      int scale, std::string* path, std::string* error) {
    if (scale < 1 || scale > 16 || !screen.pixels || screen.width < 1 || screen.height < 1) {
        if (error) *error = "velkar: cannot write a picture " + stem + "-N.png: no screen";
        return false;
    }
    std::optional<OutputFile> file = OutputFile::OpenNumbered(dir, stem, ".png", "", error);
    if (!file) return false;
    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    ScaledRows(screen, scale, pixels, rows);
    if (!WritePngInto(*file, screen.width * scale, screen.height * scale, rows.data(),
                      PNG_COLOR_TYPE_RGB, error))
        return false;
    if (path) *path = file->path();
    return true;
}

bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (!rgba || width < 1 || height < 1) return fail("no image");
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    return WritePngFile(path, width, height, rows.data(), PNG_COLOR_TYPE_RGBA, error);
}

bool PngSize(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    *width = BigEndian32(bytes.data() + 16);
    *height = BigEndian32(bytes.data() + 20);
    return true;
}

bool DecodePng(const std::vector<uint8_t>& bytes, uint64_t maxPixels, int* width, int* height,
               std::vector<uint8_t>* rgb, std::string* why) {
    uint32_t w = 0, h = 0;
    if (!PngSize(bytes, &w, &h)) {
        if (why) *why = "not a PNG file";
        return false;
    }
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > maxPixels) {
        if (why)
            *why = std::to_string(w) + "x" + std::to_string(h) + " pixels, more than the " +
                   std::to_string(maxPixels) + " read";
        return false;
    }
    MemoryReader reader{bytes.data(), bytes.size(), 0, {0}};
    uint32_t side = std::max(w, h);
    if (ReadRows(reader, side, width, height, rgb)) return true;
    if (why) *why = reader.message[0] ? reader.message : "libpng could not read it";
    return false;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    std::optional<std::vector<uint8_t>> bytes = ReadPngFile(path, "the picture", nullptr);
    return bytes && DecodePng(*bytes, kMaxPngPixels, width, height, rgb, nullptr);
}

std::optional<std::vector<uint8_t>> ReadPngFile(const std::string& path, const std::string& what,
                                                std::string* error) {
    std::optional<InputFile> file = InputFile::Open(path, kMaxPngFileBytes, what, error);
    if (!file) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = file->readAll();
    if (!bytes && error) *error = "velkar: cannot read " + what + " " + path;
    return bytes;
}

}  // namespace host
