// menu_control_unavailable.cpp - host side: the menu control of a build without one.
//
// Linked only while host/menu.cmake (the real menu control) is absent: every request for a menu
// control fails, as the platform answers a class it does not support.
#include "host/menu_host.h"

namespace host {

int CreateMenuControl(MenuHost&, void** out) {
    if (out) *out = nullptr;
    return StatusFailure;
}

}  // namespace host
