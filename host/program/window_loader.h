// window_loader.h - host side: the window plug-in, loaded the first time a window is wanted.
//
// The program looks for velkar_window.so beside itself (build/host/ in the build), in
// ../lib/velkar/ (installed), then where the build made it. A run that never asks for a window never loads it, nor SDL.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/presenters/window/home_screen.h"

namespace host {

// A display exists that the window can open (false too when the plug-in cannot be loaded).
bool WindowAvailable();
// A window presenter, or null and a one-line error (naming the plug-in when it failed to load).
std::unique_ptr<Presenter> OpenWindowPresenter(std::string* error);
// Whether name is a keyboard key's name the window knows; nothing when the plug-in is missing.
std::optional<bool> WindowKeyNameKnown(const std::string& name);
// The home screen in window (see RunHomeScreen); 1 and an error when the plug-in is missing.
int RunHomeScreenInWindow(Presenter& window, const RunPlan& plan,
                          const std::vector<HomeEntry>& apps, const HomeRunApp& runApp,
                          std::string* error);

}  // namespace host
