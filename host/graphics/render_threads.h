// render_threads.h - host side: how many rasteriser threads llvmpipe gets, chosen for the work.
//
// llvmpipe reads LP_NUM_THREADS once, when Mesa's display starts, and keeps the count for the
// process. Small screens render fastest on the calling thread (a hand-off to workers costs more
// than the drawing); big ones gain from workers, up to what the machine's cores give.
#pragma once

#include "host/platform/cpu_share.h"  // UsableCores

namespace host {

// A request from the command line: Auto (the rule below) or a fixed count (0: the calling thread).
constexpr int kRenderThreadsAuto = -1;
// llvmpipe's own limit (Mesa 22.3 makes at most 32 rasteriser threads, whatever is asked).
constexpr int kMostRenderThreads = 32;

// The count the rule picks for a screen of width x height at depth bits on a machine with cores
// usable cores; 0 means llvmpipe rasterises on the calling thread.
int AutoRenderThreads(int width, int height, int depth, int cores);

// What the next start of Mesa's display uses: the request and the screen it is for. Without a
// call, Auto for a 176x220 16-bit screen. Has no effect once the display is up.
void RequestRenderThreads(int request);
void PlanRenderThreadsFor(int width, int height, int depth);
// Sets LP_NUM_THREADS for Mesa's start from the request and the plan, unless the user set it.
// Answers the count llvmpipe will use (the user's value where one was set).
int ApplyRenderThreads();

}  // namespace host
