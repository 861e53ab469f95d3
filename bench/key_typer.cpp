// key_typer.cpp - benchmark side: XTEST key presses into the velkar window.
#include "bench/key_typer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <random>

namespace {
// Sends a set number of Up-arrow presses to an X11 window over a separate display connection,
// noting the time of each press. X11WindowOf turns an SDL window id into the X window that a
// KeyTyper is built with; type() then runs on the typer's thread. Nothing locks sent_, so read it
// after join(); ok_ turns true only once the last release has been synced.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

unsigned long X11WindowOf(uint32_t windowId) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version and fails if the caller has not filled it in.
    SDL_VERSION(&info.version);
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

void KeyTyper::type() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    KeyCode up = XKeysymToKeycode(dpy, XK_Up);
    std::mt19937 random(17);
    std::uniform_int_distribution<int> gap(40, 90);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // mapped, frames coming
    XSetInputFocus(dpy, window_, RevertToParent, CurrentTime);
    // XTEST keys go to whichever window has focus, so wait until the server has handled the focus
    // change.
    XSync(dpy, False);
    sent_.reserve(static_cast<size_t>(keys_));
    for (int i = 0; i < keys_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        sent_.push_back(NowNs());
        XTestFakeKeyEvent(dpy, up, True, CurrentTime);
        // Xlib buffers requests; unflushed, the press could sit here through the sleep, well after
        // its noted time.
        XFlush(dpy);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap(random)));
        XTestFakeKeyEvent(dpy, up, False, CurrentTime);
        XFlush(dpy);
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
    ok_ = true;
}
