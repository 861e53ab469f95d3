// render_threads.cpp - host side: llvmpipe's thread count from the screen and the machine.
#include "host/graphics/render_threads.h"

#include "host/platform/cpu_share.h"

#include <stdlib.h>

#include <algorithm>
#include <string>

namespace host {

namespace {

struct Plan {
    int request = kRenderThreadsAuto;
    int width = 176, height = 220, depth = 16;
};

Plan& ThePlan() {
    static Plan plan;
    return plan;
}

// Below this many pixels a frame's rasterising costs less than handing it to workers and
// waiting for them at the readback (measured: see BENCHMARKS.md, "Render threads").
constexpr long kPixelsForWorkers = 150000;
// Pixels worth one more worker above that; llvmpipe bins the screen in 64x64 tiles, and fewer
// than about a dozen tiles a worker leaves them waiting on each other.
constexpr long kPixelsPerWorker = 48000;
// Past this the hand-offs grow faster than the gain on every screen measured.
constexpr int kMostWorkers = 8;

}  // namespace

int AutoRenderThreads(int width, int height, int depth, int cores) {
    long pixels = static_cast<long>(width) * height;
    // A 32-bit screen moves twice the bytes a pixel through blending, readback and copies.
    if (depth == 32) pixels += pixels / 4;
    if (pixels < kPixelsForWorkers || cores < 3) return 0;
    long workers = pixels / kPixelsPerWorker;
    // Leave the calling thread a core of its own: it prepares the next frame meanwhile.
    long most = std::min<long>(kMostWorkers, cores - 1);
    return static_cast<int>(std::clamp<long>(workers, 2, most));
}

void RequestRenderThreads(int request) { ThePlan().request = request; }

void PlanRenderThreadsFor(int width, int height, int depth) {
    Plan& plan = ThePlan();
    plan.width = width;
    plan.height = height;
    plan.depth = depth;
}

int ApplyRenderThreads() {
    if (const char* user = getenv("LP_NUM_THREADS"); user && *user) return atoi(user);
    const Plan& plan = ThePlan();
    int threads = plan.request >= 0
                      ? plan.request
                      : AutoRenderThreads(plan.width, plan.height, plan.depth, UsableCores());
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    return threads;
}

}  // namespace host
