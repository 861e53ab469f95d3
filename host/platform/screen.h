// screen.h - host side: the handset's screen bitmap.
//
// The Screen holds the pixels (pixel_format.h: RGB565 or 0x00RRGGBB, rows top-down). Modules
// reach it through the display objects (display.h); the EGL adapter writes each swapped frame
// into it, the menu control draws into it, the presenters show it. Where another process shows
// the pictures, they can live in its buffers (ScreenBuffers): each picture shown moves the
// screen on to a fresh buffer, so that the picture is handed over without a copy, and the
// picture is carried into the fresh buffer only when something looks at it or draws on it
// before the next frame is read back whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

// Buffers of the screen's size that another's memory holds (a ring shared with velkar).
class ScreenBuffers {
  public:
    virtual ~ScreenBuffers() = default;
    // The buffer the next picture goes into, free of anyone else's use; null when none comes.
    virtual uint8_t* nextBuffer() = 0;
};

class Screen {
  public:
    // A screen of width x height pixels at depth 16 or 32, cleared to black.
    bool configure(int width, int height, int depth, std::string* error);
    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    size_t bytes() const { return data_.size(); }
    ScreenView view() const { return ScreenView{current(), width_, height_, depth_}; }
    void* data() { return current(); }

    // From now on the pictures live in buffers's (not owned; the screen as it is carried in).
    bool useBuffers(ScreenBuffers* buffers);
    // The picture now shown is handed over: the next goes into a fresh buffer.
    void moveOn();
    // The whole picture is about to be written (a frame read back): nothing to carry over.
    void willOverwrite() { carry_ = nullptr; }

  private:
    uint8_t* current() const;
    std::vector<uint8_t> data_;
    int width_ = 0;
    int height_ = 0;
    int depth_ = 16;
    ScreenBuffers* buffers_ = nullptr;
    mutable uint8_t* buffer_ = nullptr;       // the current one, with buffers_
    mutable const uint8_t* carry_ = nullptr;  // the picture still to be carried into it
};

}  // namespace host
