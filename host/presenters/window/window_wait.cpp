// window_wait.cpp - host side: waiting for input to the velkar window without SDL's wakeup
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
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "host/platform/stop_request.h"

namespace host {

namespace {
// Off X11: how long one wait lasts at most, i.e. how late input can be read there.
constexpr std::chrono::milliseconds kOtherDriverWait(2);

void Empty(int fd) {
    uint64_t count;
    while (read(fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) {
    }
}
}  // namespace

WindowConnection ConnectionOf(SDL_Window* window) {
    WindowConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!window) return c;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        c.x11Display = info.info.x11.display;
#else
    (void)window;
#endif
    return c;
}

bool QueuedInXlib(const WindowConnection& connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (auto* display = static_cast<Display*>(connection.x11Display))
        return XEventsQueued(display, QueuedAlready) > 0;
#else
    (void)connection;
#endif
    return false;
}

bool WaitForWindowInput(const WindowConnection& connection, int wakeFd,
                        std::chrono::microseconds timeout, int alsoFd, bool* alsoReady) {
    timeout = std::max(timeout, std::chrono::microseconds(0));
    pollfd watch[4];
    nfds_t count = 0;
    bool x11 = false;
#if defined(SDL_VIDEO_DRIVER_X11)
    // No Xlib call here: a drawing thread's XSync holds Xlib's lock for a whole round trip.
    // Events Xlib read off the connection meanwhile are announced through wakeFd instead.
    if (auto* display = static_cast<Display*>(connection.x11Display)) {
        watch[count++] = pollfd{ConnectionNumber(display), POLLIN, 0};
        x11 = true;
    }
#else
    (void)connection;
#endif
    if (wakeFd >= 0) watch[count++] = pollfd{wakeFd, POLLIN, 0};
    // A stop signal (stop_request.h) ends the wait at once; its descriptor stays readable.
    if (int stop = StopWakeFd(); stop >= 0) watch[count++] = pollfd{stop, POLLIN, 0};
    nfds_t also = count;
    if (alsoFd >= 0) watch[count++] = pollfd{alsoFd, POLLIN, 0};
    if (!x11) timeout = std::min<std::chrono::microseconds>(timeout, kOtherDriverWait);
    // Not poll()'s whole milliseconds: the caller's timer is due at the end of the wait, and a
    // wait rounded either way would fire it late or wake twice.
    timespec limit{static_cast<time_t>(timeout.count() / 1000000),
                   static_cast<long>(timeout.count() % 1000000) * 1000};
    int ready = 0;
    if (count)
        ready = ppoll(watch, count, &limit, nullptr);
    else
        nanosleep(&limit, nullptr);
    if (wakeFd >= 0) Empty(wakeFd);
    if (alsoReady) *alsoReady = alsoFd >= 0 && ready > 0 && (watch[also].revents != 0);
    return !x11 || ready != 0;
}

}  // namespace host
