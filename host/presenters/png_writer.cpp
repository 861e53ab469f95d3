// png_writer.cpp - host side: PNG files, their pixels encoded and decoded by the PNG plug-in
// (png_plugin.h: libpng, loaded on the first PNG).
#include "host/presenters/png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/platform/pixel_format.h"
#include "host/platform/plugin_loader.h"
#include "host/presenters/png_plugin.h"

namespace host {

namespace {

// The PNG plug-in, loaded by the first PNG written or read; null and why when it does not load.
const PngPluginTable* PngPlugin(std::string* error) {
    return LoadPluginTable<PngPluginTable>("velkar_png.so", VELKAR_PNG_PLUGIN_ENTRY,
                                           kPngPluginVersion, "PNG plug-in", error);
}

// The casts come before the shifts so that a first byte of 128 or more does not land in an int's
// sign bit. Bytes 0, 0, 1, 0 give 256.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// rows into file, which is then committed (output_file.h: complete under its name, or absent).
bool WritePngInto(OutputFile& file, int width, int height, uint8_t* const* rows, bool alpha,
                  std::string* error) {
    std::string unloaded;
    const PngPluginTable* png = PngPlugin(&unloaded);
    if (!png) {
        file.abandon();
        if (error) *error = unloaded;
        return false;
    }
    FILE* stream = file.stream();
    if (!stream || !png->writeRows(stream, width, height, rows, alpha)) {
        // A general reason, replaced by commit's when the stream itself failed. It is gathered in
        // why first, as error may be null.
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
bool WritePngFile(const std::string& path, int width, int height, uint8_t* const* rows, bool alpha,
                  std::string* error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent to make. ec is not looked at: a folder that could not be made
    // shows when Open fails.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::optional<OutputFile> file = OutputFile::Open(path, "", error);
    return file && WritePngInto(*file, width, height, rows, alpha, error);
}

// The screen as RGB888 rows, each pixel scale x scale; rows point into pixels.
void ScaledRows(const ScreenView& screen, int scale, std::vector<uint8_t>& pixels,
                std::vector<uint8_t*>& rows) {
    // Packs the screen to 3 bytes a pixel, then repeats pixels by integer division: at scale 2,
    // pixel (5, 3) comes from (2, 1), and a 240 x 320 screen becomes 480 x 640, or 921600 bytes.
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
    // Built only after the swap, since the pointers must lead into the final buffer. They hold as
    // long as pixels is neither resized nor freed.
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[static_cast<size_t>(y)] = pixels.data() + static_cast<size_t>(y) * w * 3;
}

}  // namespace

// The checks come before any size is computed or pixel read. pixels and rows live here until
// WritePngFile returns, because the plug-in reads through them.
bool WritePng(const std::string& path, const ScreenView& screen, int scale, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (scale < 1 || scale > 16) return fail("scale must be 1 to 16");
    if (!screen.pixels || screen.width < 1 || screen.height < 1) return fail("no screen");
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;
    ScaledRows(screen, scale, pixels, rows);
    return WritePngFile(path, screen.width * scale, screen.height * scale, rows.data(), false,
                        error);
}

bool WriteNumberedPng(const std::string& dir, const std::string& stem, const ScreenView& screen,
                      int scale, std::string* path, std::string* error) {
    if (scale < 1 || scale > 16 || !screen.pixels || screen.width < 1 || screen.height < 1) {
        if (error) *error = "velkar: cannot write a picture " + stem + "-N.png: no screen";
        return false;
    }
    // Opened only once the input has passed, so a call without a screen takes no number.
    std::optional<OutputFile> file = OutputFile::OpenNumbered(dir, stem, ".png", "", error);
    if (!file) return false;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t*> rows;
    ScaledRows(screen, scale, pixels, rows);
    if (!WritePngInto(*file, screen.width * scale, screen.height * scale, rows.data(), false,
                      error))
        return false;
    // Given only after the commit, so a failure leaves path untouched.
    if (path) *path = file->path();
    return true;
}

// No pixel is copied: each row pointer leads into rgba, which must hold width x height x 4 bytes,
// a length not checked here. With width 64, row 2 starts at byte 512.
bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + path + ": " + why;
        return false;
    };
    if (!rgba || width < 1 || height < 1) return fail("no image");
    std::vector<uint8_t*> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<uint8_t*>(rgba + static_cast<size_t>(y) * width * 4);
    return WritePngFile(path, width, height, rows.data(), true, error);
}

// Reads fixed places: the signature in bytes 0 to 7, the first chunk's length at 8, its type at
// 12, width at 16 and height at 20, hence at least 24 bytes. On false, width and height are left
// as they were.
bool PngSize(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height) {
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return false;
    *width = BigEndian32(bytes.data() + 16);
    *height = BigEndian32(bytes.data() + 20);
    return true;
}

// Judges the header before the plug-in is asked for, so bytes that are no PNG or declare too large
// a picture are refused without libpng.
bool DecodePng(const std::vector<uint8_t>& bytes, uint64_t maxPixels, int* width, int* height,
               std::vector<uint8_t>* rgb, std::string* why) {
    uint32_t w = 0, h = 0;
    if (!PngSize(bytes, &w, &h)) {
        if (why) *why = "not a PNG file";
        return false;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass the limit.
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > maxPixels) {
        if (why)
            *why = std::to_string(w) + "x" + std::to_string(h) + " pixels, more than the " +
                   std::to_string(maxPixels) + " read";
        return false;
    }
    std::string error;
    const PngPluginTable* png = PngPlugin(&error);
    if (!png) {
        if (why) *why = error;
        return false;
    }
    // The longer declared side is libpng's limit for both, so a 100 x 50 picture is read with a
    // limit of 100.
    return png->readRows(bytes.data(), bytes.size(), std::max(w, h), width, height, rgb, why);
}

// Answers only true or false: the reasons of both steps are dropped by passing null.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    std::optional<std::vector<uint8_t>> bytes = ReadPngFile(path, "the picture", nullptr);
    return bytes && DecodePng(*bytes, kMaxPngPixels, width, height, rgb, nullptr);
}

std::optional<std::vector<uint8_t>> ReadPngFile(const std::string& path, const std::string& what,
                                                std::string* error) {
    std::optional<InputFile> file = InputFile::Open(path, kMaxPngFileBytes, what, error);
    if (!file) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = file->readAll();
    // Open was given error itself; a failed read has to be worded here.
    if (!bytes && error) *error = "velkar: cannot read " + what + " " + path;
    return bytes;
}

}  // namespace host
