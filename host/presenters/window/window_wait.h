// window_wait.h - host side: waiting for input to the velkar window without taking it.
//
// On X11 the wait watches the X connection itself instead of calling SDL_WaitEventTimeout, which
// (SDL 2.26, as Debian 12 ships it) sends the window a wakeup message over a second X
// connection whenever an event arrives during the wait: window_wait.cpp says why that message
// can end the program. The wait takes no event; SDL_PollEvent reads them afterwards, so that
// SDL itself is only ever called by whoever holds the window's drawing lock.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>

namespace host {

// The window's X connection, found once (null on other video drivers).
struct WindowConnection {
    void* x11Display = nullptr;
};
WindowConnection ConnectionOf(SDL_Window* window);

// Whether Xlib has read events off the connection that SDL has not taken yet (a drawing
// thread's XSync reads them); waiting on the connection would not see those.
bool QueuedInXlib(const WindowConnection& connection);

// Waits at most timeout (0: just looks; to the microsecond, as a sleep would) for input on the
// connection or for wakeFd (an eventfd; -1: none) to be written, which it then empties; true when
// either came, i.e. when SDL_PollEvent may have something to take. Whoever reads input off the
// connection without taking it (QueuedInXlib) must write wakeFd. Off X11 it waits a few
// milliseconds at most (SDL's own wait would have to be called under the drawing lock) and always
// answers true.
// alsoFd (-1: none) ends the wait too when readable, without being read: *alsoReady says so.
bool WaitForWindowInput(const WindowConnection& connection, int wakeFd,
                        std::chrono::microseconds timeout, int alsoFd = -1,
                        bool* alsoReady = nullptr);

}  // namespace host
