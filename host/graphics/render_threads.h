// render_threads.h - host side: how many rasteriser threads llvmpipe gets, chosen for the work.
//
// llvmpipe reads LP_NUM_THREADS once, when Mesa's display starts, and keeps the count for the
// process: the count is chosen once, before the applet's display is made. Small screens render
// fastest on the calling thread (a hand-off to workers costs more than the drawing); big ones
// gain from workers, up to what the run's cores give. A busy machine keeps them: the kernel
// shares the processors thread by thread, and with other work running the workers bring the
// run a larger share; fewer workers lost two to four times the frames (BENCHMARKS.md, "Render
// threads on a busy machine"). The choice is a pure function of its inputs
// (ChooseRenderThreads); one function reads them (ReadRenderThreadInputs), so either side of a
// process split can make it.
#pragma once

#include "host/platform/cpu_share.h"  // UsableCores, kCpuShareVariable

namespace host {

// A request from the command line: Auto (the rule below) or a fixed count (0: the calling thread).
constexpr int kRenderThreadsAuto = -1;
// llvmpipe's own limit (Mesa 22.3 makes at most 32 rasteriser threads, whatever is asked).
constexpr int kMostRenderThreads = 32;

// Everything the choice depends on.
struct RenderThreadInputs {
    int width = 176, height = 220, depth = 16;  // the screen
    int request = kRenderThreadsAuto;           // --render-threads: auto or a count
    int usableCores = 1;                        // this process's affinity
    int share = 0;           // VELKAR_CPU_SHARE (0: none given)
    int userThreads = -1;    // LP_NUM_THREADS as the user set it (-1: not set)
};

// A frame's estimated cost in pixels: what every frame at least clears, fills and reads back
// (a 32-bit pixel moves twice the bytes and counts 1.25). What the applet itself draws is not
// known before its display is made.
long EstimatedFrameCost(int width, int height, int depth);

// The count for those inputs; 0 means llvmpipe rasterises on the calling thread. The user's
// LP_NUM_THREADS wins, then a fixed request, then the rule: workers for the frame's estimated
// cost (never one, at most 8), no more than the run's cores (its affinity, within its share)
// leave beside the calling thread.
int ChooseRenderThreads(const RenderThreadInputs& in);

// The inputs as this process and the machine give them now, for that screen and request.
RenderThreadInputs ReadRenderThreadInputs(int width, int height, int depth, int request);

// The rule: what ChooseRenderThreads picks for a screen of width x height at depth bits with
// cores usable cores and no share.
int AutoRenderThreads(int width, int height, int depth, int cores);

// What the next start of Mesa's display uses: the request and the screen it is for. Without a
// call, Auto for a 176x220 16-bit screen. Has no effect once the display is up.
void RequestRenderThreads(int request);
void PlanRenderThreadsFor(int width, int height, int depth);
// Sets LP_NUM_THREADS for Mesa's start from the inputs read now, unless the user set it.
// Answers the count llvmpipe will use (the user's value where one was set).
int ApplyRenderThreads();
// The same from given inputs (the other side of a process split reads them).
int ApplyRenderThreads(const RenderThreadInputs& in);

}  // namespace host
