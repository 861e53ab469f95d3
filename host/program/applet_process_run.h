// applet_process_run.h - host side: a run whose applet plays in a process of its own.
//
// velkar keeps what the user keeps: the presenters (window or PNG files, captures, progress),
// every file, the inspector's drawing; the applet's process plays the session. Pictures come
// through the shared ring and go to the presenters as they come; the window's input goes to
// the child; what the child writes reaches the run's streams. When the child ends otherwise
// than by its run's end, velkar reports it (OUT/APP-crash.txt, exit status 5, or 6 for a call
// that did not return) and finishes every output with what had come.
#pragma once

#include <cstdio>

#include "host/presenters/presenter_stack.h"
#include "host/program/run_config.h"
#include "host/session/session.h"

namespace host {

// Runs config's plan (completed) for its app; window: the frames go to a window. handles are
// the run's open streams (the log, traces), inspector and recorder file as RunApp made them.
// Answers the run's exit status (the log and trace files are checked after it).
int RunInAppletProcess(const RunConfig& config, const RunPlan& plan, bool window,
                       PresenterStack& presenters, const RunHandles& handles, FILE* recording,
                       FILE* out, FILE* err);

}  // namespace host
