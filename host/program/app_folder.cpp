// app_folder.cpp - host side: reading app folders and their manifests, finding and listing apps.
#include "host/program/app_folder.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace host {

namespace fs = std::filesystem;

namespace {

// Turns an app folder's manifest into an AppFolder, and finds such folders by path, by name or by
// listing. LoadAppFolder does the reading for both FindApp and ListApps: the first passes its
// error on, the second drops it and skips the folder. AppSearchDirs supplies folders that callers
// can hand to either as searchDirs. No state is kept between calls, so each lookup reads the disk
// again.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    // Text of blanks alone gives an empty string; stripping \r lets manifests with CRLF line ends
    // read the same.
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ParseClass(const std::string& text, ClassId* out) {
    if (text.empty()) return false;
    // strtoull tells an overflow through errno, which it does not clear on success.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The whole text must be the number, so "0x10z" fails at *end. The sign is checked because
    // strtoull accepts a minus and wraps: "-18446744073709551615" would come out as 1.
    if (errno || *end || v > 0xFFFFFFFFull || text[0] == '-') return false;
    *out = static_cast<ClassId>(v);
    return true;
}

}  // namespace

std::optional<AppFolder> LoadAppFolder(const std::string& dir, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<AppFolder> {
        if (error) *error = "velkar: " + why;
        return std::nullopt;
    };
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail("no app folder " + dir);
    std::string manifestPath = (fs::path(dir) / "manifest.txt").string();
    std::ifstream in(manifestPath);
    if (!in) return fail(dir + " has no manifest.txt; is it an app folder?");
    AppFolder app;
    app.dir = dir;
    std::string module;
    bool haveClass = false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#') continue;
        // The first '=' splits the line, so a value may hold more of them: "title = a=b" gives
        // "a=b". A key given twice keeps its last value.
        size_t eq = text.find('=');
        std::string where = manifestPath + " line " + std::to_string(number) + ": ";
        if (eq == std::string::npos) return fail(where + "expected key = value");
        std::string key = Trim(text.substr(0, eq)), value = Trim(text.substr(eq + 1));
        if (key == "name") {
            app.name = value;
        } else if (key == "class") {
            if (!ParseClass(value, &app.classId))
                return fail(where + "class must be a 32-bit number such as 0x0101D5E6");
            // A flag of its own, since 0 is a class number the manifest may give.
            haveClass = true;
        } else if (key == "module") {
            // Joining an absolute path to dir would drop dir altogether, and a relative one with a
            // slash could lead out of it.
            if (value.empty() || value.find('/') != std::string::npos)
                return fail(where + "module must be a file name inside the app folder");
            module = value;
        } else if (key == "title") {
            app.title = value;
        }  // other keys are for other tools
    }
    if (!haveClass) return fail(manifestPath + " names no class");
    if (module.empty()) return fail(manifestPath + " names no module");
    if (app.name.empty()) app.name = fs::path(dir).lexically_normal().filename().string();
    // A trailing slash leaves no filename: "apps/foo/" is named by its parent path, "apps/foo",
    // and so becomes "foo".
    if (app.name.empty())
        app.name = fs::path(dir).lexically_normal().parent_path().filename().string();
    // Comes after the name's own default, so that a manifest with neither still gets a title.
    if (app.title.empty()) app.title = app.name;
    app.modulePath = (fs::path(dir) / module).string();
    return app;
}

std::vector<std::string> AppSearchDirs(AppSet set) {
    std::vector<std::string> dirs;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return dirs;
    // Two levels up from the executable: build/bin/velkar gives build. If the link cannot be read,
    // the list stays empty and FindApp's error says to build first.
    fs::path build = exe.parent_path().parent_path();
    for (const char* sub : {"apps", "tests/apps"}) {
        if (set == AppSet::Applets && std::string(sub) != "apps") continue;
        fs::path dir = build / sub;
        if (fs::is_directory(dir, ec)) dirs.push_back(dir.string());
    }
    return dirs;
}

// The first search folder holding a directory of that name decides: if its manifest is unusable,
// that error is returned and later folders are not tried.
std::optional<AppFolder> FindApp(const std::string& app, const std::vector<std::string>& searchDirs,
                                 std::string* error) {
    std::error_code ec;
    bool isPath = app.find('/') != std::string::npos || app == "." || app == "..";
    if (isPath) return LoadAppFolder(app, error);
    for (const std::string& dir : searchDirs) {
        fs::path candidate = fs::path(dir) / app;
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

// Apps are sorted within their search folder, and the folders keep the order of searchDirs. The
// same name in two folders is listed twice.
std::vector<AppFolder> ListApps(const std::vector<std::string>& searchDirs) {
    std::vector<AppFolder> apps;
    std::error_code ec;
    for (const std::string& dir : searchDirs) {
        std::vector<AppFolder> here;
        // With ec given, a folder that cannot be opened yields an end iterator and adds nothing.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_directory(ec)) continue;
            std::string ignored;
            if (auto app = LoadAppFolder(entry.path().string(), &ignored)) here.push_back(*app);
        }
        std::sort(here.begin(), here.end(),
                  [](const AppFolder& a, const AppFolder& b) { return a.name < b.name; });
        apps.insert(apps.end(), here.begin(), here.end());
    }
    return apps;
}

}  // namespace host
