// screen.h - host side: the handset's screen bitmap and the display objects around it.
//
// The Screen owns the pixels (RGB565 or 0x00RRGGBB, rows top-down). A module reaches it through
// a display object (Shell_CreateInstance of ClsDisplay), whose device bitmap answers its size
// and, as interface IidNativeWindow, the native window that EGL wraps as the window surface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/menu_host.h"
#include "host/presenter.h"
#include "host/session.h"

namespace host {

class Screen {
  public:
    // A screen of width x height pixels at depth 16 or 32, cleared to black.
    bool configure(int width, int height, int depth, std::string* error);
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    ScreenView view() const { return ScreenView{data_.data(), width_, height_, depth_}; }
    ScreenPixels pixels() { return ScreenPixels{data_.data(), width_, height_, depth_}; }
    void* data() { return data_.data(); }

  private:
    std::vector<uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    int depth_ = 16;
};

// The screen as RGB888, rows top-down, 3 bytes a pixel; RGB565 expands each channel exactly
// (0x1F -> 0xFF).
std::vector<uint8_t> ToRGB888(const ScreenView& screen);

// Shell_CreateInstance for ClsDisplay: a new display object on the session's screen.
int CreateDisplay(Session::Impl& session, void** out);
// Whether pointer is a display object / the native window object of this session, alive now.
bool IsLiveDisplay(const Session::Impl& session, const void* pointer);
bool IsLiveNativeWindow(const Session::Impl& session, const void* pointer);

}  // namespace host
