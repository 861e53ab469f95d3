// applets.cpp - test side: where this build put the three applets, and their data files.
#include "applets.h"

#include <dirent.h>

#include <fstream>
#include <stdexcept>

namespace velkar::robust {

// Holds a table of the applets under test and loads their data files into memory. The table is
// built on the first call and lives until the program ends, so references into it stay valid. A
// lookup by name scans that table, and an entry's appDir is what the file reader takes to find
// that applet's data.
const std::vector<AppletCase>& AllApplets() {
    static const std::vector<AppletCase> applets = [] {
        std::vector<AppletCase> a(3);
        a[0].name = "velkar_01";
        a[0].classId = 0x0101D5E6;
        a[0].modulePath = VELKAR_01_PATH;
        a[0].appDir = VELKAR_01_APP_DIR;
        a[0].drawsAtStart = false;
        a[0].menuItem = 11;
        a[1].name = "velkar_02";
        a[1].classId = 0x0101E37B;
        a[1].modulePath = VELKAR_02_PATH;
        a[1].appDir = VELKAR_02_APP_DIR;
        a[1].drawsAtStart = true;
        a[1].startedLine = "_X_INIT __COMPLETED___";
        a[2].name = "velkar_03";
        a[2].classId = 0x0101E43A;
        a[2].modulePath = VELKAR_03_PATH;
        a[2].appDir = VELKAR_03_APP_DIR;
        a[2].drawsAtStart = true;
        a[2].startedLine = "[Init] _X_INIT ROUTINE OVER";
        return a;
    }();
    return applets;
}

// Names must match exactly; an unknown one throws rather than returning a default entry.
const AppletCase& Applet(const std::string& name) {
    for (const AppletCase& a : AllApplets())
        if (a.name == name) return a;
    throw std::invalid_argument("no applet " + name);
}

// Returns a copy, so a caller can damage its files without changing the cached ones.
std::map<std::string, std::vector<uint8_t>> ReadDataFiles(const std::string& appDir) {
    // Read once per folder: every fault-injection case starts from the same files.
    static std::map<std::string, std::map<std::string, std::vector<uint8_t>>> cache;
    auto cached = cache.find(appDir);
    if (cached != cache.end()) return cached->second;
    std::map<std::string, std::vector<uint8_t>> files;
    DIR* dir = opendir(appDir.c_str());
    // A folder that cannot be opened gives an empty map that is not cached, so a later call tries
    // again.
    if (!dir) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "manifest.txt") continue;
        // The length test keeps size() - 3 from wrapping below zero on short names.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) continue;
        std::ifstream in(appDir + "/" + name, std::ios::binary | std::ios::ate);
        if (!in) continue;
        // Opening at the end makes tellg() the file's size; the read must then seek back to 0.
        std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A short read sets the fail state and drops the file, while an empty file is kept with no
        // bytes.
        if (in) files[name] = std::move(bytes);
    }
    closedir(dir);
    return cache[appDir] = files;
}

}  // namespace velkar::robust
