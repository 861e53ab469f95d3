// window_wait.h - host side: waiting for the velkar window's next SDL event.
//
// On X11 the wait watches the X connection itself instead of calling SDL_WaitEventTimeout, which
// (SDL 2.26, as Debian 12 ships it) sends the window a wakeup message over a second X
// connection whenever an event arrives during the wait: window_wait.cpp says why that message
// can end the program.
#pragma once

#include <SDL2/SDL.h>

namespace host {

// Takes the next event into *event, waiting at most timeoutMs (0: not at all) for one to
// arrive; false when none did. window is the window the events are for (null: none is open).
bool WaitWindowEvent(SDL_Window* window, SDL_Event* event, int timeoutMs);

}  // namespace host
