// app_folder.h - host side: an app folder (one module, its data files, its manifest) and lookup.
//
// manifest.txt holds "key = value" lines and "#" comments: name, class (the applet's class id,
// 0x hex or decimal), module (the module's file name inside the folder) and title. Only class and
// module are required; name defaults to the folder's name and title to the name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace host {

struct AppFolder {
    std::string dir;         // the applet's own folder: its files are read from here only
    std::string modulePath;  // the module to load (normally inside dir)
    ClassId classId = 0;
    std::string name;
    std::string title;
};

// Read dir/manifest.txt. Nothing and a one-line error when the folder or manifest is unusable.
std::optional<AppFolder> LoadAppFolder(const std::string& dir, std::string* error);

// Folders searched for app names: beside the running program's build (../apps and
// ../tests/apps relative to the executable's folder), those that exist. Applets: only ../apps,
// without the test modules (what the list and the home screen show unless asked for all).
enum class AppSet { Applets, All };
std::vector<std::string> AppSearchDirs(AppSet set = AppSet::All);

// APP as given on the command line: a path to an app folder (it contains a '/' or names an
// existing folder) or an app name looked up in searchDirs.
std::optional<AppFolder> FindApp(const std::string& app, const std::vector<std::string>& searchDirs,
                                 std::string* error);

// Every readable app folder directly inside the search folders, in name order.
std::vector<AppFolder> ListApps(const std::vector<std::string>& searchDirs);

}  // namespace host
