// plugin_loader.cpp - host side: finding velkar's plug-ins and loading each once.
#include "host/platform/plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <map>
#include <mutex>
#include <vector>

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
    const void* table = nullptr;
    std::string error;  // why there is none
};

Loaded Load(const std::string& fileName, const char* entry, int version, const std::string& what) {
    Loaded result;
    std::string path = FindPlugin(fileName);
    if (path.empty()) {
        result.error = "velkar: no " + what + " (" + fileName +
                       ") beside the program or in ../lib/velkar; build or install it";
        return result;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        result.error = "velkar: cannot load " + what + ": " + (why ? why : path);
        return result;
    }
    auto function = reinterpret_cast<const void* (*)()>(dlsym(handle, entry));
    const void* table = function ? function() : nullptr;
    if (!table || *static_cast<const int*>(table) != version) {
        result.error = "velkar: " + path + " is not this build's " + what;
        return result;
    }
    result.table = table;
    return result;
}

}  // namespace

std::string FindPlugin(const std::string& fileName) {
    std::string dir = ProgramDir();
    std::vector<std::string> candidates;
    if (!dir.empty()) candidates = {dir + fileName, dir + "../lib/velkar/" + fileName};
#ifdef VELKAR_PLUGIN_BUILD_DIR
    candidates.push_back(std::string(VELKAR_PLUGIN_BUILD_DIR "/") + fileName);
#endif
    for (const std::string& path : candidates)
        if (access(path.c_str(), F_OK) == 0) return path;
    return "";
}

const void* LoadPlugin(const std::string& fileName, const char* entry, int version,
                       const std::string& what, std::string* error) {
    // A failure is kept too: the same one-line answer each time, and no second search.
    static std::mutex mutex;
    static std::map<std::string, Loaded>* loaded = new std::map<std::string, Loaded>;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = loaded->find(fileName);
    if (found == loaded->end())
        found = loaded->emplace(fileName, Load(fileName, entry, version, what)).first;
    if (!found->second.table && error) *error = found->second.error;
    return found->second.table;
}

}  // namespace host
