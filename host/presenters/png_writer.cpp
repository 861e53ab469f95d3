// png_writer.cpp - host side: PNG files through libpng.
#include "host/presenters/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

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

bool ReadRows(FILE* file, int* width, int* height, std::vector<uint8_t>* rgb) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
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
    png_init_io(png, file);
    png_read_png(png, info,
                 PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA | PNG_TRANSFORM_PACKING |
                     PNG_TRANSFORM_EXPAND,
                 nullptr);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    if (channels != 3) {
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

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = ReadRows(file, width, height, rgb);
    std::fclose(file);
    return ok;
}

}  // namespace host
