// screen.cpp - host side: the screen bitmap and its conversion to RGB888.
#include "host/platform/screen.h"

#include <cstring>

namespace host {

// Both checks come before any member changes, so a refused size or depth leaves the old screen as
// it was.
bool Screen::configure(int width, int height, int depth, std::string* error) {
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        if (error) *error = "screen size must be 1x1 to 4096x4096";
        return false;
    }
    if (depth != 16 && depth != 32) {
        if (error) *error = "screen depth must be 16 or 32";
        return false;
    }
    width_ = width;
    height_ = height;
    depth_ = depth;
    // For example 240 x 320 at depth 16 takes 240 * 320 * 2 = 153600 bytes.
    data_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * (depth / 8), 0);
    // Back to the screen's own memory: useBuffers must be called again after each successful
    // configure.
    buffers_ = nullptr;
    buffer_ = nullptr;
    carry_ = nullptr;
    return true;
}

uint8_t* Screen::current() const {
    if (!buffers_) return const_cast<uint8_t*>(data_.data());
    if (carry_) {
        // nextBuffer may answer the same buffer again; the picture is then already in place, and
        // memcpy must not be given overlapping memory.
        if (carry_ != buffer_) std::memcpy(buffer_, carry_, data_.size());
        carry_ = nullptr;
    }
    return buffer_;
}

bool Screen::useBuffers(ScreenBuffers* buffers) {
    uint8_t* first = buffers ? buffers->nextBuffer() : nullptr;
    if (!first) return false;
    // Copied while the members still describe the old place, since current() reads them to find
    // the picture.
    std::memcpy(first, current(), data_.size());
    buffers_ = buffers;
    buffer_ = first;
    carry_ = nullptr;
    return true;
}

void Screen::moveOn() {
    if (!buffers_) return;
    // Settles a carry still pending from the last move, so that shown points at a complete picture
    // even if nothing touched it since.
    const uint8_t* shown = current();
    uint8_t* next = buffers_->nextBuffer();
    if (!next) return;  // none came: the picture stays where it is
    buffer_ = next;
    carry_ = shown;
}

std::vector<uint8_t> ToRGB888(const ScreenView& screen) {
    size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
    std::vector<uint8_t> rgb(count * 3);
    if (!screen.pixels) return rgb;
    uint8_t* out = rgb.data();
    for (size_t i = 0; i < count; ++i, out += 3) {
        Rgb c = screen.depth == 16 ? UnpackRgb565(static_cast<const uint16_t*>(screen.pixels)[i])
                                   : UnpackXrgb8888(static_cast<const uint32_t*>(screen.pixels)[i]);
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
    return rgb;
}

}  // namespace host
