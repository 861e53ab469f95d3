// png_writer.h - host side: the screen as a PNG file (libpng), for the headless presenter, the
// script's shot command and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

// Write the screen as an 8-bit RGB PNG, each pixel scale x scale (scale 1 to 16). Creates the
// file's folder if needed. The file is complete under its name or absent (output_file.h). False
// and a one-line error on failure.
bool WritePng(const std::string& path, const ScreenView& screen, int scale, std::string* error);

// The same as dir/STEM-N.png for the smallest N no file has (output_file.h: OpenNumbered), for
// pictures a person asks for at any moment (F12): never over an earlier one. *path is the name
// written.
bool WriteNumberedPng(const std::string& dir, const std::string& stem, const ScreenView& screen,
                      int scale, std::string* path, std::string* error);

// Write width x height RGBA8 pixels (rows top-down) as an 8-bit RGBA PNG; the folder is made if
// needed. False and a one-line error on failure.
bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error);

// The most a PNG read back may hold: a file of 256 MB, a picture of 16384 x 16384 pixels.
constexpr uint64_t kMaxPngFileBytes = 256u << 20;
constexpr uint64_t kMaxPngPixels = 16384ull * 16384ull;

// Read an 8-bit RGB or RGBA PNG back as RGB888 (for tests). False on failure.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);

// A PNG file's bytes, through the host's input reader (input_file.h: a regular file, opened
// without blocking, at most kMaxPngFileBytes); what names it in the error. Nothing and a
// one-line error.
std::optional<std::vector<uint8_t>> ReadPngFile(const std::string& path, const std::string& what,
                                                std::string* error);
// The size a PNG's header declares, nothing decoded; false when bytes do not start as a PNG.
bool PngSize(const std::vector<uint8_t>& bytes, uint32_t* width, uint32_t* height);
// Decode bytes as RGB888 (rows top-down), refusing a picture of more than maxPixels before
// anything is inflated. False and why (libpng's words, one line).
bool DecodePng(const std::vector<uint8_t>& bytes, uint64_t maxPixels, int* width, int* height,
               std::vector<uint8_t>* rgb, std::string* why);

}  // namespace host
