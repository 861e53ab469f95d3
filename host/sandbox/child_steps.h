// child_steps.h - host side, applet process: the ordered steps that confine the process an applet
// runs in, between its fork and the module's dlopen.
//
//   PrepareChild    every descriptor closed but the ones kept; /dev/null on 0, a pipe to velkar
//                   on 1 and 2; LP_NUM_THREADS, LIBGL_ALWAYS_SOFTWARE=1, MESA_SHADER_CACHE_DIR
//   (the caller)    eglInitialize, so Mesa probes /dev, /sys and /proc while it still may; the
//                   watchdog's fallback handler
//   Confine         no_new_privs and no capabilities; Landlock; seccomp
//   (the caller)    dlopen the module and run it
//
// StartConfinedChild runs the four in order with the caller's two steps as hooks. Before any of
// it the caller sets what the filter later refuses: PR_SET_PDEATHSIG (then checks getppid()),
// and writes /proc/self/oom_score_adj, which Landlock later makes read-only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/sandbox/protections.h"

namespace host::sandbox {

constexpr int kAnyLandlockAbi = 1 << 30;

// What the child is given, as plain data.
struct ChildPlan {
    // Descriptors that stay open (all above 2): the channel to velkar first, then anything else
    // the caller needs after confinement (the frames' memfd, unless mapped before).
    std::vector<int> keepDescriptors;
    // The write end of velkar's pipe for the child's stdout and stderr (above 2; closed once it
    // is on 1 and 2). -1: PrepareChild makes the pipe and hands back its read end.
    int outputDescriptor = -1;
    // Read-only for the applet: its folder (required), velkar's executable and plug-in folder,
    // and anything else it must read (a module or data folder outside the app folder).
    std::string appFolder;
    std::string executable;
    std::string pluginFolder;
    std::vector<std::string> alsoReadable;
    // Every file right; Mesa's shader cache goes there (required; made when missing).
    std::string shaderCacheFolder;
    // LP_NUM_THREADS for llvmpipe (velkar's choice for the screen); -1 leaves the environment's.
    int renderThreads = -1;
    // false (--no-sandbox): PrepareChild still runs; Confine applies nothing.
    bool confine = true;
    // Landlock as if the kernel offered at most this ABI (tests of older kernels; 0: none).
    int landlockAbiCeiling = kAnyLandlockAbi;
};

struct PreparedChild {
    int outputReadEnd = -1;  // when PrepareChild made the pipe: send it to velkar, then close it
};

// The first step, right after the fork: descriptors and environment. False and a one-line error
// when a descriptor cannot be set or the cache folder cannot be made.
bool PrepareChild(const ChildPlan& plan, PreparedChild* prepared, std::string* error);

// The last step before the module is loaded: privileges, Landlock, seccomp (none under
// valgrind). Each protection the kernel lacks is left out and named in *applied; false and a
// one-line error when a step the kernel offers fails (the process must then not run the applet).
bool Confine(const ChildPlan& plan, Protections* applied, std::string* error);

// The caller's steps between the two; each answers false with a one-line error to stop there.
struct ChildHooks {
    std::function<bool(std::string* error)> initialiseDisplay;       // eglInitialize
    std::function<bool(std::string* error)> installFallbackHandler;  // the watchdog's
};

// PrepareChild, the hooks (either may be empty), Confine.
bool StartConfinedChild(const ChildPlan& plan, const ChildHooks& hooks, PreparedChild* prepared,
                        Protections* applied, std::string* error);

// Whether this process has been confined (and, under the sanitizers, has its leak check off:
// LeakSanitizer stops the process's threads with ptrace, which the filter refuses).
bool ProcessIsConfined();

}  // namespace host::sandbox
