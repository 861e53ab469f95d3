// landlock_rules.cpp - host side, applet process: the system's readable paths and building the
// Landlock ruleset from a list of grants.
#include "host/sandbox/landlock_rules.h"

#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "host/sandbox/landlock_abi.h"

namespace host::sandbox {

namespace {

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

uint64_t RightsOf(PathAccess access, const LandlockRights& rights, bool folder) {
    // Read leaves out kFsExecute, which the ruleset handles, so files under a read grant can be
    // read and mapped but not run with execve.
    uint64_t wanted = access == PathAccess::Read ? (kFsReadFile | kFsReadDir) : rights.fs;
    wanted &= rights.fs;
    // The kernel refuses a rule with folder rights on a plain file, so a read grant on
    // /etc/ld.so.cache keeps kFsReadFile and loses kFsReadDir.
    return folder ? wanted : (wanted & kFsFileRights);
}

std::string Failed(const std::string& what, const std::string& detail) {
    return "velkar: cannot confine the applet's process: " + what + ": " + detail;
}

}  // namespace

// Each pattern goes through glob, so one row can give several grants or none. /proc/self is opened
// by the process being confined, so its rule covers that process's own folder.
const std::vector<SystemPathRow>& SystemPathTable() {
    static const std::vector<SystemPathRow> table = {
        {"/usr", "the C library, Mesa and its LLVM, FreeType, the fonts"},
        {"/lib*", "the same through the top-level links of a merged /usr, and /lib64's loader"},
        {"/etc/ld.so.cache", "dlopen's search for the module's libraries"},
        {"/etc/fonts", "the font configuration"},
        {"/proc/self",
         "the process's own maps, status and descriptors (crash reports, sanitizers)"},
        {"/sys/devices/system/cpu", "the C library's and llvmpipe's count of processors"},
    };
    return table;
}

std::vector<PathGrant> SystemPathGrants() {
    std::vector<PathGrant> grants;
    for (const SystemPathRow& row : SystemPathTable()) {
        glob_t found{};
        if (glob(row.pattern, GLOB_NOSORT, nullptr, &found) == 0) {
            std::vector<std::string> paths(found.gl_pathv, found.gl_pathv + found.gl_pathc);
            std::sort(paths.begin(), paths.end());
            for (const std::string& path : paths)
                grants.push_back({path, PathAccess::Read, row.pattern, false});
        }
        globfree(&found);
    }
    return grants;
}

bool RestrictToPaths(const std::vector<PathGrant>& grants, int abiCeiling, LandlockOutcome* outcome,
                     std::string* error) {
    std::string missing;
    // The lowest of the three wins: a kernel at 6 with a ceiling of 3 is used as ABI 3. A ceiling
    // of 0 gives 0, reported as "not asked for" when the kernel does have Landlock.
    int abi = std::min({LandlockAbi(&missing), abiCeiling, NewestKnownLandlockAbi()});
    outcome->abi = 0;
    if (abi <= 0) {
        outcome->missing = missing.empty() ? "not asked for" : missing;
        return true;
    }
    LandlockRights rights = LandlockRightsFor(abi);
    LandlockRulesetAttr attr;
    // A right handled here is refused unless a rule gives it back. The rules below carry file
    // rights alone, so from ABI 4 on TCP binding and connecting are refused outright.
    attr.handledAccessFs = rights.fs;
    attr.handledAccessNet = rights.net;
    attr.scoped = rights.scoped;
    Descriptor ruleset(static_cast<int>(
        syscall(SYS_landlock_create_ruleset, &attr, LandlockRulesetSize(abi), 0U)));
    if (ruleset.fd < 0) {
        *error = Failed("landlock ABI " + std::to_string(abi), strerror(errno));
        return false;
    }
    for (const PathGrant& grant : grants) {
        // O_PATH names the file without opening it for reading, which is all a rule needs. Links
        // are followed, so a linked /lib grants its target.
        Descriptor path(open(grant.path.c_str(), O_PATH | O_CLOEXEC));
        struct stat st {};
        if (path.fd < 0 || fstat(path.fd, &st) != 0) {
            // Only an optional path that does not exist is skipped; other failures, such as a
            // denied open, stop the confinement.
            if (!grant.required && errno == ENOENT) continue;
            *error = Failed(grant.what + " " + grant.path, strerror(errno));
            return false;
        }
        LandlockPathBeneathAttr rule;
        rule.allowedAccess = RightsOf(grant.access, rights, S_ISDIR(st.st_mode));
        rule.parentFd = path.fd;
        if (syscall(SYS_landlock_add_rule, ruleset.fd, kRulePathBeneath, &rule, 0U) != 0) {
            *error = Failed(grant.what + " " + grant.path, strerror(errno));
            return false;
        }
    }
    // Without privileges, the kernel accepts the restriction only once no_new_privs is set. It
    // cannot be lifted afterwards, so it waits until the rules are all in.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset.fd, 0U) != 0) {
        *error = Failed("landlock ABI " + std::to_string(abi), strerror(errno));
        return false;
    }
    outcome->abi = abi;
    outcome->missing.clear();
    return true;
}

}  // namespace host::sandbox
