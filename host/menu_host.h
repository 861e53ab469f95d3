// menu_host.h - host side: what the host gives its menu control, and how it makes one.
//
// The host owns the screen bitmap and the running applet; the menu control (menu_control.cpp)
// draws itself into that bitmap while it is active, reads its texts and images from resource
// files in the applet's own folder, and sends the applet EvtCommand when an item is chosen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace host {

// The screen bitmap as the menu draws into it: rows top-down, no padding.
// depth 16: one native uint16_t RGB565 value per pixel; depth 32: one native uint32_t 0x00RRGGBB.
struct ScreenPixels {
    void* data = nullptr;
    int width = 0;
    int height = 0;
    int depth = 16;
};

inline void PutPixel(const ScreenPixels& screen, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return;
    size_t i = static_cast<size_t>(y) * static_cast<size_t>(screen.width) + static_cast<size_t>(x);
    if (screen.depth == 16)
        static_cast<uint16_t*>(screen.data)[i] =
            static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    else
        static_cast<uint32_t*>(screen.data)[i] = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

class MenuHost {
  public:
    virtual ~MenuHost() = default;
    // The bytes of a file in the applet's own folder (a bare name), or nothing.
    virtual std::optional<std::vector<uint8_t>> readAppFile(const std::string& name) = 0;
    // Deliver an event to the running applet once the event being handled has returned.
    virtual void postEvent(uint16_t code, uint16_t word, uint32_t dword) = 0;
    // The screen the menu draws into, and the note that it has drawn (the host presents it).
    virtual ScreenPixels screen() = 0;
    virtual void screenChanged() = 0;
};

// Shell_CreateInstance for ClsMenuCtl: a new, empty, inactive menu control with one reference,
// or a nonzero status.
int CreateMenuControl(MenuHost& host, void** out);

}  // namespace host
