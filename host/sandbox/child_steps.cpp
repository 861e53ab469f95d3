// child_steps.cpp - host side, applet process: the confinement steps in their order.
#include "host/sandbox/child_steps.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "host/sandbox/descriptors.h"
#include "host/sandbox/landlock_rules.h"
#include "host/sandbox/privileges.h"
#include "host/sandbox/seccomp_filter.h"
#include "host/sandbox/valgrind_check.h"

namespace {

// Takes a newly forked process through its confinement: PrepareChild sets descriptors and
// environment, the caller's hooks run, and Confine gives up privileges, then file access, then
// system calls. The order matters because earlier steps make folders and open paths that later
// ones may refuse. A failure returns false with a message and undoes nothing already done.
// gConfined turns true at the end of a successful Confine, and both the leak checker's question
// and ProcessIsConfined are answered from it.
std::atomic<bool> gConfined{false};

}  // namespace

// LeakSanitizer asks this at exit: its check stops every thread with ptrace from a helper
// process, both of which the filter refuses, so a confined process is not checked (the
// in-process tests keep the leak checks). A build without the sanitizers never calls it.
extern "C" int __lsan_is_turned_off() { return gConfined.load() ? 1 : 0; }

namespace host::sandbox {

namespace {

bool MakeFolders(const std::string& path, std::string* error) {
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    // create_directories returns false for a folder that already exists, so the error code
    // decides, not the return value.
    if (failed)
        *error = "velkar: cannot make the shader cache folder " + path + ": " + failed.message();
    return !failed;
}

std::vector<PathGrant> GrantsOf(const ChildPlan& plan) {
    std::vector<PathGrant> grants = SystemPathGrants();
    auto add = [&](const std::string& path, PathAccess access, const char* what) {
        // An empty path adds no grant. One that is given is marked required, so RestrictToPaths
        // fails if it cannot be opened, while the system's own paths may be absent.
        if (!path.empty()) grants.push_back({path, access, what, true});
    };
    add(plan.appFolder, PathAccess::Read, "app folder");
    add(plan.executable, PathAccess::Read, "velkar's executable");
    add(plan.pluginFolder, PathAccess::Read, "velkar's plug-in folder");
    for (const std::string& path : plan.alsoReadable) add(path, PathAccess::Read, "readable path");
    add(plan.shaderCacheFolder, PathAccess::Everything, "shader cache folder");
    return grants;
}

}  // namespace

bool PrepareChild(const ChildPlan& plan, PreparedChild* prepared, std::string* error) {
    prepared->outputReadEnd = -1;
    std::vector<int> keep = plan.keepDescriptors;
    if (plan.outputDescriptor >= 0) keep.push_back(plan.outputDescriptor);
    if (!CloseAllDescriptorsBut(keep, error)) return false;
    int output = plan.outputDescriptor;
    // The pipe is made after the closing, which would otherwise close it too.
    if (output < 0 && !MakeOutputPipe(&prepared->outputReadEnd, &output, error)) return false;
    if (!SetStandardDescriptors(output, error)) return false;

    if (plan.renderThreads >= 0)
        setenv("LP_NUM_THREADS", std::to_string(plan.renderThreads).c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (!plan.shaderCacheFolder.empty()) {
        // The folder must exist before Confine, whose grant for it is a required one.
        if (!MakeFolders(plan.shaderCacheFolder, error)) return false;
        setenv("MESA_SHADER_CACHE_DIR", plan.shaderCacheFolder.c_str(), 1);
    }
    return true;
}

bool Confine(const ChildPlan& plan, Protections* applied, std::string* error) {
    *applied = Protections{};
    if (!plan.confine) {
        applied->confined = false;
        return true;
    }
    // GrantsOf would drop an empty path without a word and leave the applet shut out of a folder
    // it needs, so that is refused here.
    if (plan.appFolder.empty() || plan.shaderCacheFolder.empty()) {
        *error =
            "velkar: cannot confine the applet's process: no app folder or shader cache "
            "folder given";
        return false;
    }
    if (!DropPrivileges(error)) return false;
    LandlockOutcome landlock;
    if (!RestrictToPaths(GrantsOf(plan), plan.landlockAbiCeiling, &landlock, error)) return false;
    applied->landlockAbi = landlock.abi;
    applied->landlockMissing = landlock.missing;
    if (UnderValgrind()) {
        applied->seccompMissing = "off under valgrind";
    } else if (!SeccompOffered()) {
        applied->seccompMissing = "not in this kernel";
    } else {
        // The filter judges later system calls, so it goes in after Landlock has made its own.
        if (!LoadSeccompPolicy(getpid(), error)) return false;
        applied->seccomp = true;
    }
    // Set even when Landlock or seccomp was left out as missing, but not when plan.confine is
    // false, which returned earlier.
    gConfined = true;
    return true;
}

bool StartConfinedChild(const ChildPlan& plan, const ChildHooks& hooks, PreparedChild* prepared,
                        Protections* applied, std::string* error) {
    if (!PrepareChild(plan, prepared, error)) return false;
    if (hooks.initialiseDisplay && !hooks.initialiseDisplay(error)) return false;
    if (hooks.installFallbackHandler && !hooks.installFallbackHandler(error)) return false;
    return Confine(plan, applied, error);
}

bool ProcessIsConfined() { return gConfined.load(); }

}  // namespace host::sandbox
