// render_threads.cpp - host side: llvmpipe's thread count from the screen and the machine.
#include "host/graphics/render_threads.h"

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

// Below this estimated cost a frame's rasterising costs less than handing it to workers and
// waiting for them at the readback (measured: see BENCHMARKS.md, "Render threads").
constexpr long kCostForWorkers = 150000;
// Cost worth one more worker above that; llvmpipe bins the screen in 64x64 tiles, and fewer
// than about a dozen tiles a worker leaves them waiting on each other.
constexpr long kCostPerWorker = 48000;
// Past this the hand-offs grow faster than the gain on every screen measured.
constexpr int kMostWorkers = 8;

}  // namespace

long EstimatedFrameCost(int width, int height, int depth) {
    long pixels = static_cast<long>(std::max(width, 0)) * std::max(height, 0);
    if (depth == 32) pixels += pixels / 4;
    return pixels;
}

int ChooseRenderThreads(const RenderThreadInputs& in) {
    if (in.userThreads >= 0) return in.userThreads;
    if (in.request >= 0) return std::min(in.request, kMostRenderThreads);
    long cost = EstimatedFrameCost(in.width, in.height, in.depth);
    if (cost < kCostForWorkers) return 0;
    int cores = std::max(in.usableCores, 1);
    if (in.share > 0) cores = std::min(cores, in.share);
    // Leave the calling thread a core of its own: it prepares the next frame meanwhile.
    long most = std::min<long>(kMostWorkers, cores - 1);
    long workers = std::min<long>(cost / kCostPerWorker, most);
    // One worker is the calling thread's work plus a hand-off.
    return workers >= 2 ? static_cast<int>(workers) : 0;
}

RenderThreadInputs ReadRenderThreadInputs(int width, int height, int depth, int request) {
    RenderThreadInputs in{width, height, depth, request};
    // The user's value is Mesa's to read, whatever it says; it is never replaced.
    if (const char* user = getenv("LP_NUM_THREADS"); user && *user) {
        in.userThreads = std::max(atoi(user), 0);
        return in;
    }
    in.usableCores = UsableCores();
    in.share = CpuShareLimit();
    return in;
}

int AutoRenderThreads(int width, int height, int depth, int cores) {
    return ChooseRenderThreads({width, height, depth, kRenderThreadsAuto, cores});
}

void RequestRenderThreads(int request) { ThePlan().request = request; }

void PlanRenderThreadsFor(int width, int height, int depth) {
    Plan& plan = ThePlan();
    plan.width = width;
    plan.height = height;
    plan.depth = depth;
}

int ApplyRenderThreads() {
    const Plan& plan = ThePlan();
    return ApplyRenderThreads(
        ReadRenderThreadInputs(plan.width, plan.height, plan.depth, plan.request));
}

int ApplyRenderThreads(const RenderThreadInputs& in) {
    int threads = ChooseRenderThreads(in);
    if (in.userThreads < 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    return threads;
}

}  // namespace host
