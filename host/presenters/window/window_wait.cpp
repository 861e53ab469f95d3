// window_wait.cpp - host side: waiting for the window's next SDL event without SDL's wakeup
// messages.
//
// SDL_WaitEventTimeout marks the window as the one to wake while it blocks, and every event
// queued meanwhile, even one read on the waiting thread itself, makes SDL send that window a
// ClientMessage through its own second X connection. The X server serves connections in no
// fixed order: when the window is destroyed right after such an event (Esc on the home screen,
// then quit), the server can carry out the destroy on the main connection first and answer
// the wakeup with BadWindow on the second one. That error is read only when SDL closes the
// second connection, after it has put back Xlib's default handler, which prints "X Error of
// failed request" and exits 1. Waiting on the X connection's descriptor here and then letting
// SDL_PollEvent read what came sends nothing to any window.
#include "host/presenters/window/window_wait.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>

namespace host {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* X11Display(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}
#endif

}  // namespace

bool WaitWindowEvent(SDL_Window* window, SDL_Event* event, int timeoutMs) {
    if (SDL_PollEvent(event)) return true;
    if (timeoutMs <= 0) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = X11Display(window)) {
        // SDL_PollEvent has read everything the connection held; Xlib may still have queued
        // events of its own (an XSync while drawing reads them), and those need no wait.
        if (QLength(display) == 0) {
            pollfd watch{ConnectionNumber(display), POLLIN, 0};
            // An interrupted wait (SIGINT, SIGTERM) ends early: SDL turns the signal into
            // SDL_QUIT in the poll below.
            poll(&watch, 1, timeoutMs);
        }
        return SDL_PollEvent(event) != 0;
    }
#endif
    // Other drivers (Wayland's wakeup names no window) and no window at all: SDL's own wait.
    return SDL_WaitEventTimeout(event, timeoutMs) != 0;
}

}  // namespace host
