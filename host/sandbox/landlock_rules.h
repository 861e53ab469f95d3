// landlock_rules.h - host side, applet process: the folders the applet's process may read or
// write, and the Landlock domain that holds it to them.
//
// Reading is allowed in the system's library and font folders, the process's own /proc entry and
// what the caller names (the app folder, velkar's executable and plug-ins); every file right in
// the shader cache folder; nothing anywhere else, as far as the kernel's ABI can say so.
#pragma once

#include <string>
#include <vector>

namespace host::sandbox {

enum class PathAccess {
    Read,        // read files, list folders
    Everything,  // every file right the ABI has: make, write, rename, remove
};

struct PathGrant {
    std::string path;
    PathAccess access = PathAccess::Read;
    std::string what;       // for errors: "app folder", "shader cache folder"
    bool required = false;  // a missing required path is an error; others are skipped
};

// The system's paths every applet process reads (each a table row with its reason), with "/lib*"
// expanded to the folders that exist.
struct SystemPathRow {
    const char* pattern;
    const char* why;
};
const std::vector<SystemPathRow>& SystemPathTable();
std::vector<PathGrant> SystemPathGrants();

// What Landlock did: the ABI used (0: none) and, when none, why.
struct LandlockOutcome {
    int abi = 0;
    std::string missing;
};

// Restricts the calling thread, and every thread it starts after, to the grants, by the newer
// of the kernel's ABI and abiCeiling's limit; sets no_new_privs, which the kernel asks for.
// Without Landlock in the kernel this does nothing and says why in *outcome. False and a
// one-line error when a required path is missing or the kernel refuses a rule.
bool RestrictToPaths(const std::vector<PathGrant>& grants, int abiCeiling, LandlockOutcome* outcome,
                     std::string* error);

}  // namespace host::sandbox
