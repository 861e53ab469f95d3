// presenter_window_unavailable.cpp - host side: the window presenter of a build without one.
//
// Linked only while host/window.cmake (the SDL2 window) is absent: no window is ever available,
// so runs are headless.
#include "host/home_screen.h"
#include "host/presenter.h"

namespace host {

bool WindowPresenterAvailable() { return false; }

std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error) {
    if (error) *error = "this build of velkar has no window support; use --headless";
    return nullptr;
}

// The home screen lives in a window; without one there is none.
int RunHomeScreen(Presenter&, const PresenterConfig&, const std::vector<AppFolder>&,
                  const HomeRunApp&, std::string* error) {
    if (error) *error = "this build of velkar has no window support; name an app to run";
    return 1;
}

}  // namespace host
