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

// The manifest's text parsed for the folder dir; source names it in errors ("velkar: SOURCE
// line 3: ..."). name and module must be plain file names: they make file names.
std::optional<AppFolder> ParseManifest(const std::string& text, const std::string& dir,
                                       const std::string& source, std::string* error);
// True for a name that stays inside a folder: not empty, no '/', '\\' or NUL, not "." or "..".
bool IsPlainFileName(const std::string& name);

// Read dir/manifest.txt (a regular file of at most kMaxManifestBytes, host_file.h). Nothing and a one-line error when the folder or manifest is unusable.
std::optional<AppFolder> LoadAppFolder(const std::string& dir, std::string* error);

// Where apps are looked for, in this order: every folder of velkarApps (a ':' list, from
// VELKAR_APPS), then beside the program: its build's ../apps and ../tests/apps, an
// installation's ../lib/velkar/apps and ../share/velkar/apps, then the user's own
// dataHome/velkar/apps (XDG_DATA_HOME, else home/.local/share). Only folders that exist count.
struct AppSearchPlaces {
    std::string programDir;  // the folder of the running program
    std::string velkarApps;
    std::string dataHome;
    std::string home;
};
std::vector<std::string> AppSearchDirs(const AppSearchPlaces& places);
// The same for the running program and its environment.
std::vector<std::string> AppSearchDirs();
// AppSearchDirs() without the build's tests/apps: the applets, not the test modules (what the
// list and the home screen show unless asked for all).
std::vector<std::string> AppletSearchDirs();

// APP as given on the command line: a path to an app folder (it contains a '/' or names an
// existing folder) or an app name looked up in searchDirs.
std::optional<AppFolder> FindApp(const std::string& app, const std::vector<std::string>& searchDirs,
                                 std::string* error);

// Every readable app folder directly inside the search folders, in name order per folder; a name
// found in an earlier folder hides the same name later (as FindApp finds the first).
std::vector<AppFolder> ListApps(const std::vector<std::string>& searchDirs);

}  // namespace host
