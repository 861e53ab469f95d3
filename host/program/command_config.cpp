// command_config.cpp - host side: velkar config, the settings a run would use and their origins.
#include <algorithm>

#include "host/program/commands.h"
#include "host/program/config_file.h"

namespace host {

// Prints the settings file, then one row per setting in aligned columns: a first pass finds the
// widest name and value, a second pads each row to them and adds the origin after a #.
int ConfigCommand(const RunConfig& config, const SettingsFileChoice& settings, FILE* out) {
    // The note appears only when a path was chosen but config.configFile stayed empty.
    std::fprintf(out, "settings file: %s%s\n", settings.shown.c_str(),
                 !settings.path.empty() && config.configFile.empty() ? " (not there)" : "");
    std::vector<ShownSetting> shown = ShowSettings(config);
    size_t nameWidth = 0, valueWidth = 0;
    for (const ShownSetting& s : shown) {
        nameWidth = std::max(nameWidth, s.name.size());
        valueWidth = std::max(valueWidth, s.value.size());
    }
    for (const ShownSetting& s : shown)
        std::fprintf(out, "%-*s = %-*s  # %s\n", static_cast<int>(nameWidth), s.name.c_str(),
                     static_cast<int>(valueWidth), s.value.c_str(), s.origin.c_str());
    return 0;
}

}  // namespace host
