// plugin_loader.cpp - host side: finding velkar's plug-ins and loading each once.
#include "host/platform/plugin_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

#include "host/platform/own_executable.h"

namespace host {

namespace {

// A plug-in's file opened, or why not.
struct Opened {
    void* handle = nullptr;
    std::string path, error;
};

// The file is looked for before it is opened, so a missing one and one that will not load give
// different messages. Either way handle stays null and error is filled, which is the pair
// LoadPlugin relies on.
Opened Open(const std::string& fileName, const std::string& what) {
    Opened result;
    result.path = FindPlugin(fileName);
    if (result.path.empty()) {
        result.error = "velkar: no " + what + " (" + fileName +
                       ") beside the program or in ../lib/velkar; build or install it";
        return result;
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first
    // call.
    result.handle = dlopen(result.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!result.handle) {
        const char* why = dlerror();
        result.error = "velkar: cannot load " + what + ": " + (why ? why : result.path);
    }
    return result;
}

}  // namespace

std::string FindPlugin(const std::string& fileName) {
    std::string dir = ProgramDir();
    std::vector<std::string> candidates;
    // The names are joined with no separator, so dir must end in a slash. An empty dir is skipped
    // because the bare file name would be looked up in the current directory.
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
    // Each file is opened once, and a failure kept: the same one-line answer each time.
    static std::mutex mutex;
    static std::map<std::string, Opened>* opened = new std::map<std::string, Opened>;
    // Held through the load and the entry call, so two first callers cannot open a file twice. The
    // mutex is not recursive: an entry function must not call LoadPlugin itself.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = opened->find(fileName);
    if (found == opened->end()) found = opened->emplace(fileName, Open(fileName, what)).first;
    const Opened& file = found->second;
    if (!file.handle) {
        if (error) *error = file.error;
        return nullptr;
    }
    auto function = reinterpret_cast<const void* (*)()>(dlsym(file.handle, entry));
    const void* table = function ? function() : nullptr;
    // A file lacking the entry symbol is refused here as well, through the null table.
    if (!table || *static_cast<const int*>(table) != version) {
        if (error) *error = "velkar: " + file.path + " is not this build's " + what;
        return nullptr;
    }
    return table;
}

}  // namespace host
