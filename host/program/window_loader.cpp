// window_loader.cpp - host side: finding and loading the window plug-in on first use.
#include "host/program/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "host/presenters/window_plugin.h"

namespace host {

namespace {

// The program's folder, with a trailing slash ("" when unknown).
std::string ProgramDir() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

struct Loaded {
    const WindowPluginTable* table = nullptr;
    std::string error;  // why there is none
};

// Loaded once and kept: the presenters it makes live in its code until the process ends.
const Loaded& Plugin() {
    static const Loaded loaded = [] {
        Loaded result;
        // Beside the program in the build; an installed program (P/bin) has it in P/lib/velkar.
        std::string dir = ProgramDir();
        std::vector<std::string> candidates;
        if (!dir.empty())
            candidates = {dir + "velkar_window.so", dir + "../lib/velkar/velkar_window.so"};
#ifdef VELKAR_WINDOW_PLUGIN_PATH
        candidates.push_back(VELKAR_WINDOW_PLUGIN_PATH);
#endif
        std::string tried;
        for (const std::string& path : candidates) {
            if (path.empty() || access(path.c_str(), F_OK) != 0) continue;
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                result.error = std::string("velkar: cannot load the window plug-in: ") + dlerror();
                return result;
            }
            auto entry = reinterpret_cast<const WindowPluginTable* (*)()>(
                dlsym(handle, VELKAR_WINDOW_PLUGIN_ENTRY));
            const WindowPluginTable* table = entry ? entry() : nullptr;
            if (!table || table->version != kWindowPluginVersion) {
                result.error = "velkar: " + path + " is not this build's window plug-in";
                return result;
            }
            result.table = table;
            return result;
        }
        result.error = "velkar: no window plug-in (velkar_window.so) beside the program; build it "
                       "or use --headless";
        return result;
    }();
    return loaded;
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
    const Loaded& p = Plugin();
    return p.table && p.table->available();
}

std::unique_ptr<Presenter> OpenWindowPresenter(std::string* error) {
    const Loaded& p = Plugin();
    if (!p.table) {
        if (error) *error = p.error;
        return nullptr;
    }
    return p.table->create(error);
}

std::optional<bool> WindowKeyNameKnown(const std::string& name) {
    const Loaded& p = Plugin();
    if (!p.table) return std::nullopt;
    return p.table->keyNameKnown(name);
}

int RunHomeScreenInWindow(Presenter& window, const RunPlan& plan,
                          const std::vector<HomeEntry>& apps, const HomeRunApp& runApp,
                          std::string* error) {
    const Loaded& p = Plugin();
    if (!p.table) {
        if (error) *error = p.error;
        return 1;
    }
    return p.table->runHomeScreen(window, plan, apps, runApp, error);
}

}  // namespace host
