// png_writer.cpp - host side: PNG files through libpng.
#include "host/presenters/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

}  // namespace

bool WritePng(const std::string& path, const ScreenView& screen, int scale, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (scale < 1 || scale > 16) return fail("scale must be 1 to 16");
    if (!screen.pixels || screen.width < 1 || screen.height < 1) return fail("no screen");
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::vector<uint8_t> rgb = ToRGB888(screen);
    int w = screen.width * scale, h = screen.height * scale;
    std::vector<uint8_t> scaled;
    const uint8_t* pixels = rgb.data();
    if (scale > 1) {
        scaled.resize(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memcpy(&scaled[(static_cast<size_t>(y) * w + x) * 3],
                            &rgb[(static_cast<size_t>(y / scale) * screen.width + x / scale) * 3],
                            3);
        pixels = scaled.data();
    }
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(pixels + static_cast<size_t>(y) * w * 3);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(std::strerror(errno));
    bool ok = WriteRows(file, w, h, rows.data(), PNG_COLOR_TYPE_RGB);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) return fail("libpng could not write the image");
    return true;
}

bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (!rgba || width < 1 || height < 1) return fail("no image");
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(std::strerror(errno));
    bool ok = WriteRows(file, width, height, rows.data(), PNG_COLOR_TYPE_RGBA);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) return fail("libpng could not write the image");
    return true;
}

bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = ReadRows(file, width, height, rgb);
    std::fclose(file);
    return ok;
}

}  // namespace host
