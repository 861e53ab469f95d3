// config_file.h - host side: velkar's settings file, TOML, read with toml++.
//
//   screen = "qvga"         depth = 32        scale = 2        out = "shots"
//   [keys]                  # handset key = keyboard key, or a list of them (SDL's key names)
//   up = ["W", "Up"]        select = "Space"
// Each setting goes through the same option (and check) as on the command line, which is read
// after the file and so overrides it.
#pragma once

#include <string>
#include <vector>

#include "host/program/run_config.h"

namespace CLI {
class App;
}

namespace host {

// $XDG_CONFIG_HOME/velkar/config.toml, or ~/.config/velkar/config.toml; empty without either.
std::string DefaultConfigPath();

// The value --config has in args (either form), or empty.
std::string ConfigPathInArgs(const std::vector<std::string>& args);

// Which settings file a command line reads: the one --config names (it must exist), else the
// default one, unless --no-config is in args or VELKAR_NO_CONFIG=1 is set (tests and scripts:
// a user's settings never change their runs); --config still names one then. --config and
// --no-config together are an error (one line, *error set).
struct SettingsFileChoice {
    std::string path;   // the file to read; empty: none
    bool named = false; // given with --config: it must exist
    std::string shown;  // for velkar config: the file, or "none (why)"
    // The user's settings are hidden (--no-config or VELKAR_NO_CONFIG): their device profiles
    // too, even when --config names a file.
    bool userHidden = false;
};
SettingsFileChoice ChooseSettingsFile(const std::vector<std::string>& args, std::string* error);

// Apply path's settings to config through command's options. A missing file is no error unless
// mustExist. False and one line, "velkar: FILE line N: what was expected", on a bad line.
bool ApplyConfigFile(const std::string& path, bool mustExist, CLI::App& command, RunConfig* config,
                     std::string* error);

// The first of config's [keys] names the window does not know, as one error line; empty when
// all are known (or no window plug-in is there to ask).
std::string CheckKeyNames(const RunConfig& config);

// Mark the settings command's parsed command line gave as coming from there.
void NoteCommandLine(const CLI::App& command, RunConfig* config);

// The settings files can hold, as "name = value" text of config's values, with origins.
struct ShownSetting {
    std::string name, value, origin;
};
std::vector<ShownSetting> ShowSettings(const RunConfig& config);

}  // namespace host
