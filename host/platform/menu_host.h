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
#include "host/platform/ledger.h"
#include "host/platform/pixel_format.h"

namespace host {

// The pixel sizes of the menu's texts: the handset's fonts.
struct MenuFontSizes {
    int title = 15;
    int item = 14;
};

class MenuHost {
  public:
    virtual ~MenuHost() = default;
    // The handset's font sizes, read once as the control first draws.
    virtual MenuFontSizes menuFontSizes() { return MenuFontSizes{}; }
    // The bytes of a file in the applet's own folder (a bare name), or nothing.
    virtual std::optional<std::vector<uint8_t>> readAppFile(const std::string& name) = 0;
    // Deliver an event to the running applet once the event being handled has returned.
    virtual void postEvent(uint16_t code, uint16_t word, uint32_t dword) = 0;
    // The screen the menu draws into, and the note that it has drawn (the host presents it).
    virtual ScreenView screen() = 0;
    virtual void screenChanged() = 0;
};

// A new, empty, inactive menu control with one reference, or a nonzero status.
int CreateMenuControl(MenuHost& host, void** out);
// Shell_CreateInstance for ClsMenuCtl: the control behind a host object that the ledger counts
// (menu_proxy.cpp).
int CreateMenuProxy(Ledger& ledger, MenuHost& host, void** out);

}  // namespace host
