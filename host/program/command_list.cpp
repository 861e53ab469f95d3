// command_list.cpp - host side: velkar list, the apps found beside the build.
#include "host/program/commands.h"

namespace host {

int ListCommand(bool all, FILE* out) {
    std::vector<std::string> dirs = all ? AppSearchDirs() : AppletSearchDirs();
    std::vector<AppFolder> apps = ListApps(dirs);
    if (apps.empty()) {
        std::fprintf(out, "no apps found%s\n", dirs.empty() ? " (build the project first)" : "");
        return 0;
    }
    for (const AppFolder& app : apps)
        std::fprintf(out, "%-14s 0x%08X  %-22s %s\n", app.name.c_str(), app.classId,
                     app.title.c_str(), app.dir.c_str());
    return 0;
}

}  // namespace host
