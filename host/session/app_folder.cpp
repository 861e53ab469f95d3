// app_folder.cpp - host side: reading app folders and their manifests, finding and listing apps.
#include "host/session/app_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/platform/input_file.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Turns app folders into AppFolder records and decides where apps are looked for. AppSearchDirs
// gives the folders in order of precedence, FindApp and ListApps walk them, and both load a folder
// through LoadAppFolder, which reads manifest.txt and hands its text to ParseManifest. Failures
// come back as an empty optional with a one-line error, so callers test the result before using
// it. The order of the search folders matters: an earlier folder hides an app folder of the same
// name in a later one.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Base 0 takes decimal, 0x hex and, after a leading 0, octal: "010" is 8. A minus sign is refused
// by hand because strtoull negates instead of failing, so "-18446744073709551615" would come out
// as 1.
bool ParseClass(const std::string& text, ClassId* out) {
    if (text.empty()) return false;
    // strtoull sets errno on overflow but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno || *end || v > 0xFFFFFFFFull || text[0] == '-') return false;
    *out = static_cast<ClassId>(v);
    return true;
}

}  // namespace

// The explicit length 3 keeps the NUL in the set of refused characters; as a plain C string it
// would end the set. Dots are refused only as the whole name, so "a..b" passes.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::optional<AppFolder> ParseManifest(const std::string& text, const std::string& dir,
                                       const std::string& source, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AppFolder> {
        if (error) *error = "velkar: " + why;
        return std::nullopt;
    };
    AppFolder app;
    app.dir = dir;
    std::string module;
    bool haveClass = false;
    size_t at = 0;
    int number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline ends at the text's end; at then becomes size + 1 and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(at, end - at));
        at = end + 1;
        // Counted before blank and comment lines are skipped, so error messages give the line's
        // real number in the manifest.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' splits, so "title = a=b" gives the title "a=b". A '#' counts as a
        // comment only at the start of a line.
        size_t eq = line.find('=');
        std::string where = source + " line " + std::to_string(number) + ": ";
        if (eq == std::string::npos) return fail(where + "expected key = value");
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (key == "name") {
            // The name makes the names of the PNG files in --out: a plain file name only.
            if (!value.empty() && !IsPlainFileName(value))
                return fail(where + "name must be a plain name (no '/', '\\', '.' or '..'), not '" +
                            value + "'");
            // An empty name is accepted and falls back to the folder's name below. When a key is
            // repeated, the last line wins.
            app.name = value;
        } else if (key == "class") {
            if (!ParseClass(value, &app.classId))
                return fail(where + "class must be a 32-bit number such as 0x0101D5E6");
            haveClass = true;
        } else if (key == "module") {
            if (!IsPlainFileName(value))
                return fail(where + "module must be a file name inside the app folder");
            module = value;
        } else if (key == "title") {
            app.title = value;
        }  // other keys are for other tools
    }
    if (!haveClass) return fail(source + " names no class");
    if (module.empty()) return fail(source + " names no module");
    if (app.name.empty()) app.name = fs::path(dir).lexically_normal().filename().string();
    // A trailing slash survives normalising and leaves filename() empty: for "apps/demo/" the
    // parent path is "apps/demo", whose filename is "demo".
    if (app.name.empty())
        app.name = fs::path(dir).lexically_normal().parent_path().filename().string();
    // Checked again because the name may now come from the folder: "." stays "." and is refused
    // here.
    if (!IsPlainFileName(app.name))
        return fail(source + " names no app and the folder's name '" + app.name +
                    "' cannot name files; add a name = line");
    if (app.title.empty()) app.title = app.name;
    // module passed IsPlainFileName, so the joined path names an entry directly inside the app
    // folder.
    app.modulePath = (fs::path(dir) / module).string();
    return app;
}

std::optional<AppFolder> LoadAppFolder(const std::string& dir, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        if (error) *error = "velkar: no app folder " + dir;
        return std::nullopt;
    }
    std::string manifestPath = (fs::path(dir) / "manifest.txt").string();
    // symlink_status does not follow links, so a dangling manifest.txt link counts as present and
    // goes on to ReadInputFile instead of being reported as absent.
    if (!fs::exists(fs::symlink_status(manifestPath, ec))) {
        if (error) *error = "velkar: " + dir + " has no manifest.txt; is it an app folder?";
        return std::nullopt;
    }
    std::optional<std::string> text =
        ReadInputFile(manifestPath, kMaxManifestBytes, "the manifest", error);
    if (!text) return std::nullopt;
    return ParseManifest(*text, dir, manifestPath, error);
}

// Candidates are gathered in order of precedence: the VELKAR_APPS list, the folders around the
// program, then the user's data folder. Those that do not exist, or repeat an earlier one letter
// for letter, are dropped at the end.
std::vector<std::string> AppSearchDirs(const AppSearchPlaces& places) {
    std::vector<std::string> candidates;
    std::string list = places.velkarApps;
    // Empty pieces are skipped: "a::b" gives a and b, and an empty list gives nothing.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) candidates.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    if (!places.programDir.empty()) {
        // The folders sit beside the program's own: /opt/velkar/bin leads to /opt/velkar/apps.
        fs::path above = fs::path(places.programDir).parent_path();
        for (const char* sub : {"apps", "tests/apps", "lib/velkar/apps", "share/velkar/apps"})
            candidates.push_back((above / sub).string());
    }
    if (!places.dataHome.empty())
        candidates.push_back((fs::path(places.dataHome) / "velkar/apps").string());
    else if (!places.home.empty())
        candidates.push_back((fs::path(places.home) / ".local/share/velkar/apps").string());

    std::vector<std::string> dirs;
    std::error_code ec;
    for (const std::string& dir : candidates)
        if (fs::is_directory(dir, ec) && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    return dirs;
}

std::vector<std::string> AppSearchDirs() {
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    AppSearchPlaces places;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, programDir stays empty and the folders around the program are
    // left out.
    if (!ec) places.programDir = exe.parent_path().string();
    places.velkarApps = env("VELKAR_APPS");
    // XDG: a relative XDG_DATA_HOME is invalid and ignored.
    places.dataHome = env("XDG_DATA_HOME");
    // Once cleared, the folder under HOME is used instead.
    if (!places.dataHome.empty() && places.dataHome[0] != '/') places.dataHome.clear();
    places.home = env("HOME");
    return AppSearchDirs(places);
}

// The same list without the tests/apps folder beside the program.
std::vector<std::string> AppletSearchDirs() {
    std::vector<std::string> dirs = AppSearchDirs();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return dirs;
    // Built by the same steps as in AppSearchDirs, because the entry is removed by comparing text.
    std::string tests = (exe.parent_path().parent_path() / "tests/apps").string();
    dirs.erase(std::remove(dirs.begin(), dirs.end(), tests), dirs.end());
    return dirs;
}

std::optional<AppFolder> FindApp(const std::string& app, const std::vector<std::string>& searchDirs,
                                 std::string* error) {
    std::error_code ec;
    // Anything with a slash, and "." or "..", is taken as a path and never looked up in the search
    // folders.
    bool isPath = app.find('/') != std::string::npos || app == "." || app == "..";
    if (isPath) return LoadAppFolder(app, error);
    for (const std::string& dir : searchDirs) {
        fs::path candidate = fs::path(dir) / app;
        // The first folder of that name decides: if its manifest is bad, that error is returned
        // and later folders are not tried.
        if (fs::is_directory(candidate, ec)) return LoadAppFolder(candidate.string(), error);
    }
    // A folder of that name here, as a last resort.
    if (fs::is_directory(app, ec)) return LoadAppFolder(app, error);
    if (error) {
        *error = "velkar: no app named " + app;
        *error += searchDirs.empty() ? " (no app folders found; build first)"
                                     : "; 'velkar list' shows the apps found";
    }
    return std::nullopt;
}

std::vector<AppFolder> ListApps(const std::vector<std::string>& searchDirs) {
    std::vector<AppFolder> apps;
    std::error_code ec;
    for (const std::string& dir : searchDirs) {
        std::vector<AppFolder> here;
        // With ec given, a folder that cannot be opened yields no entries instead of throwing.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_directory(ec)) continue;
            std::string ignored;
            // A subfolder that does not load as an app is left out and its error dropped, so one
            // bad manifest does not spoil the list.
            if (auto app = LoadAppFolder(entry.path().string(), &ignored)) here.push_back(*app);
        }
        // Sorted within one search folder only, so the result keeps the order of precedence
        // between folders.
        std::sort(here.begin(), here.end(),
                  [](const AppFolder& a, const AppFolder& b) { return a.name < b.name; });
        // FindApp looks for a folder's name: the first folder of a name hides the later ones.
        auto folderName = [](const AppFolder& app) { return fs::path(app.dir).filename(); };
        // Folder names are compared, not manifest names, so two apps that share a name in
        // different folders are both listed.
        for (const AppFolder& app : here)
            if (std::none_of(apps.begin(), apps.end(), [&](const AppFolder& seen) {
                    return folderName(seen) == folderName(app);
                }))
                apps.push_back(app);
    }
    return apps;
}

}  // namespace host
