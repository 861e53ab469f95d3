// command_config.cpp - host side: velkar config, the settings a run would use and their origins.
#include <algorithm>

#include "host/program/commands.h"
#include "host/program/config_file.h"

namespace host {

int ConfigCommand(const RunConfig& config, const std::string& searchedFile, FILE* out) {
    if (searchedFile.empty())
        std::fprintf(out, "settings file: none (neither XDG_CONFIG_HOME nor HOME is set)\n");
    else
        std::fprintf(out, "settings file: %s%s\n", searchedFile.c_str(),
                     config.configFile.empty() ? " (not there)" : "");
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
