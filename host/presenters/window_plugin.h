// window_plugin.h - host side: the boundary between the velkar program and its window plug-in.
//
// The SDL window, its keys and its home screen are built as a plug-in (velkar_window.so, beside
// the program) so that a run without a window loads neither SDL nor its libraries. The program
// finds the one C entry point below with dlsym and reaches the window through its table. Both
// sides are built together from this tree, so the table may carry C++ types.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"
#include "host/presenters/window/home_screen.h"

namespace host {

struct WindowPluginTable {
    // kWindowPluginVersion of the plug-in's build; a program refuses any other.
    int version;
    // WindowPresenterAvailable and CreateWindowPresenter of presenter.h; RunHomeScreen of
    // window/home_screen.h.
    bool (*available)();
    std::unique_ptr<Presenter> (*create)(std::string* error);
    int (*runHomeScreen)(Presenter& window, const RunPlan& plan, const std::vector<HomeEntry>& apps,
                         const HomeRunApp& runApp, std::string* error);
    // KeyboardKeyNameKnown of window/window_keys.h.
    bool (*keyNameKnown)(const std::string& name);
};

constexpr int kWindowPluginVersion = 4;

}  // namespace host

// The plug-in's entry point: its table, valid as long as the plug-in stays loaded.
#define VELKAR_WINDOW_PLUGIN_ENTRY "velkar_window_plugin"
extern "C" const host::WindowPluginTable* velkar_window_plugin(void);
