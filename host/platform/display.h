// display.h - host side: the display objects, the device bitmap and its native window.
//
// A module makes display objects (Shell_CreateInstance of ClsDisplay); every display hands out
// the one device bitmap of the screen, which answers the screen's size and, as interface
// IidNativeWindow, the native window that EGL wraps as the window surface. The EGL adapter asks
// here whether a pointer it is given is such a live object.
#pragma once

#include <vector>

#include "frame/platform.h"
#include "host/platform/ledger.h"
#include "host/platform/screen.h"

namespace host {

class DisplayService {
  public:
    DisplayService(Ledger& ledger, const Screen& screen) : ledger_(ledger), screen_(screen) {}

    // Shell_CreateInstance for ClsDisplay: a new display object on the screen.
    int createDisplay(void** out);
    // Whether pointer is a display object / the native window object, alive now.
    bool isLiveDisplay(const void* pointer) const;
    bool isLiveNativeWindow(const void* pointer) const { return pointer && pointer == window_; }

    // For the objects themselves.
    const Screen& screen() const { return screen_; }
    int deviceBitmap(Bitmap** out);
    int nativeWindow(void** out);
    void displayGone(const void* display);
    void bitmapGone() { bitmap_ = nullptr; }
    void windowGone() { window_ = nullptr; }

  private:
    Ledger& ledger_;
    const Screen& screen_;
    std::vector<const void*> displays_;  // live display objects
    void* bitmap_ = nullptr;             // the device bitmap object, while alive
    void* window_ = nullptr;             // its native window interface, while alive
};

}  // namespace host
