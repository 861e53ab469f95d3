// screen.h - host side: the handset's screen bitmap.
//
// The Screen owns the pixels (pixel_format.h: RGB565 or 0x00RRGGBB, rows top-down). Modules
// reach it through the display objects (display.h); the EGL adapter writes each swapped frame
// into it, the menu control draws into it, the presenters show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

class Screen {
  public:
    // A screen of width x height pixels at depth 16 or 32, cleared to black.
    bool configure(int width, int height, int depth, std::string* error);
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    ScreenView view() const {
        return ScreenView{const_cast<uint8_t*>(data_.data()), width_, height_, depth_};
    }
    void* data() { return data_.data(); }

  private:
    std::vector<uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    int depth_ = 16;
};

}  // namespace host
