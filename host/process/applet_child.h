// applet_child.h - host side, the applet's process: from the fork to the run, in order.
//
//   1. the kernel's out-of-memory killer is told to pick this process first (oom_score_adj)
//   2. the run's plan arrives on the channel; the run says what it needs of it (ChildNeeds)
//   3. the shared frames are mapped
//   4. confinement, step by step: descriptors and environment, Mesa's display initialised
//      (its probing of /dev, /sys and /proc happens while it still may), the signal handlers
//      that write the fault record and answer the watchdog, then Landlock and seccomp
//   5. hello to velkar, and the run: it loads the module (only now) and plays it
// A step that fails ends the process with a one-line error on its stderr, which velkar shows.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/process/frame_ring.h"
#include "host/process/shared_region.h"

namespace host {

// What the run needs before confinement, read from its plan.
struct ChildNeeds {
    SharedLayout layout;
    std::string appFolder;   // read-only for the applet
    std::string moduleFolder;  // where the module is, when outside the app folder
    std::string shaderCacheFolder;  // the one folder it may write: Mesa's shader cache
    int renderThreads = -1;  // LP_NUM_THREADS (-1: the environment's)
    bool confine = true;     // false: --no-sandbox
};

// The process's part in a run, once confined.
struct ChildContext {
    int channel = -1;
    std::string planText;
    ChildNeeds needs;
    std::unique_ptr<SharedRegion> region;
    std::unique_ptr<FramePublisher> publisher;
    int renderThreads = 0;  // llvmpipe's, as it started
};

struct ChildRun {
    // Reads the plan; false and a one-line error when it is not one.
    std::function<bool(const std::string& plan, ChildNeeds* needs, std::string* error)> read;
    // Runs it; the process's exit status.
    std::function<int(ChildContext& context)> run;
};

// The launcher's entry for each child: the steps above.
int AppletChildMain(int channel, int frames, int output, const ChildRun& run);

// Sends velkar where each object of this process is loaded (its module among them).
void SendLoadedObjects(int channel);

}  // namespace host
