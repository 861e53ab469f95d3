// fuzz_manifest.cpp - fuzz target: the host's manifest parser on arbitrary text.
//
// Host side code under test (host/session/app_folder.cpp). A manifest that parses must name a
// class, a module inside the folder, and an app name and title that make plain file names; the
// sanitizers report anything else the parser does wrong.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session/app_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto app = host::ParseManifest(text, "apps/fuzzed", "manifest.txt", &error);
    if (!app) {
        if (error.rfind("velkar: ", 0) != 0 || error.find('\n') != std::string::npos)
            __builtin_trap();  // one line
        return 0;
    }
    if (!host::IsPlainFileName(app->name) || app->title.empty()) __builtin_trap();
    const std::string prefix = "apps/fuzzed/";
    if (app->modulePath.rfind(prefix, 0) != 0 ||
        !host::IsPlainFileName(app->modulePath.substr(prefix.size())))
        __builtin_trap();
    return 0;
}
