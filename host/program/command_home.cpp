// command_home.cpp - host side: velkar without an app, in a window: the home screen.
#include <memory>

#include "host/presenters/window/home_screen.h"
#include "host/program/commands.h"
#include "host/program/window_loader.h"

namespace host {

int HomeCommand(const RunConfig& config, FILE* out, FILE* err) {
    std::string error;
    std::unique_ptr<Presenter> window = OpenWindowPresenter(&error);
    if (!window) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    std::vector<AppFolder> apps = ListApps(config.all ? AppSearchDirs() : AppletSearchDirs());
    std::vector<HomeEntry> entries;
    for (const AppFolder& app : apps) entries.push_back(HomeEntry{app.name, app.title});
    // The list is shown with the same plan as the runs it starts: the screen, its orientation,
    // the window's scale, fps cap and keys.
    int status = RunHomeScreenInWindow(
        *window, config.plan, entries,
        [&](size_t index, const HomeEntry&, Presenter& shown) {
            return RunApp(config, apps[index], &shown, out, err);
        },
        &error);
    if (!error.empty()) std::fprintf(err, "%s\n", error.c_str());
    return status;
}

}  // namespace host
