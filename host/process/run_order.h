// run_order.h - host side, both processes: what velkar asks of the applet's process for one
// run: the run's plan in its text form, and the few things only the two processes share.
//
//   velkar applet run 1
//   window = yes            the run's input comes from a window (the run loop waits for it)
//   confine = yes           no: --no-sandbox
//   shader-cache = PATH     the one folder the applet's process may write
//   slots = 64              screen buffers in the shared ring
//   render-threads = 0      llvmpipe's threads, as velkar chose them (-1: the user's LP_NUM_THREADS)
//   inspector = no          the inspector's recording is on from the start
//   pictures = all          the pictures velkar looks at: all, or "every N M": the swaps whose
//                           frame number N or M divides (and the last picture, always)
//   plan:
//   <the RunPlan's text form>
#pragma once

#include <string>

#include "host/session/frame_sink.h"
#include "host/session/run_plan.h"

namespace host {

struct RunOrder {
    RunPlan plan;
    bool window = false;
    bool confine = true;
    std::string shaderCache;
    int slots = 8;  // velkar sets SharedLayout::SlotsFor the screen
    int renderThreads = 0;
    bool inspector = false;
    PictureDemand pictures;
};

std::string WriteRunOrder(const RunOrder& order);
// False and one line naming the line at the first that is not part of an order.
bool ReadRunOrder(const std::string& text, RunOrder* order, std::string* error);

}  // namespace host
