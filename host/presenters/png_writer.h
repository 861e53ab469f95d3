// png_writer.h - host side: the screen as a PNG file (libpng), for the headless presenter, the
// script's shot command and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

// Write the screen as an 8-bit RGB PNG, each pixel scale x scale (scale 1 to 16). Creates the
// file's folder if needed. False and a one-line error on failure.
bool WritePng(const std::string& path, const ScreenView& screen, int scale, std::string* error);

// Write width x height RGBA8 pixels (rows top-down) as an 8-bit RGBA PNG; the folder is made if
// needed. False and a one-line error on failure.
bool WriteRgbaPng(const std::string& path, int width, int height, const uint8_t* rgba,
                  std::string* error);

// Read an 8-bit RGB or RGBA PNG back as RGB888 (for tests). False on failure.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgb);

}  // namespace host
