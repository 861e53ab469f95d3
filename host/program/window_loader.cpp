// window_loader.cpp - host side: finding and loading the window plug-in on first use.
#include "host/program/window_loader.h"

#include <cstdlib>

#include "host/platform/plugin_loader.h"
#include "host/presenters/window_plugin.h"

namespace host {

namespace {

// Loaded once and kept: the presenters it makes live in its code until the process ends.
const WindowPluginTable* Plugin(std::string* error) {
    std::string why;
    const WindowPluginTable* table =
        LoadPluginTable<WindowPluginTable>("velkar_window.so", VELKAR_WINDOW_PLUGIN_ENTRY,
                                           kWindowPluginVersion, "window plug-in", &why);
    if (!table && error) *error = why + " (or use --headless)";
    return table;
}

// No display named at all: no window, known without loading SDL (the plug-in looks closer).
bool NoDisplayNamed() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

}  // namespace

bool WindowAvailable() {
    if (NoDisplayNamed()) return false;
    const WindowPluginTable* table = Plugin(nullptr);
    return table && table->available();
}

std::unique_ptr<Presenter> OpenWindowPresenter(std::string* error) {
    const WindowPluginTable* table = Plugin(error);
    return table ? table->create(error) : nullptr;
}

std::optional<bool> WindowKeyNameKnown(const std::string& name) {
    const WindowPluginTable* table = Plugin(nullptr);
    if (!table) return std::nullopt;
    return table->keyNameKnown(name);
}

int RunHomeScreenInWindow(Presenter& window, const RunPlan& plan,
                          const std::vector<HomeEntry>& apps, const HomeRunApp& runApp,
                          std::string* error) {
    const WindowPluginTable* table = Plugin(error);
    return table ? table->runHomeScreen(window, plan, apps, runApp, error) : 1;
}

}  // namespace host
