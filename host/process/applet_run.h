// applet_run.h - host side, the applet's process: the run itself, once the process is confined.
//
// The run order's plan played by a session as velkar would play it in its own process, with
// every stream velkar's: standard output and error, the log, the traces and the recording are
// channel streams; pictures and input go through the remote frame sink; the event ring and the
// call stamp live in the shared region. At the end: the items left behind, the inspector's last
// update, the run's facts. A run that cannot start says why and exits 1.
#pragma once

#include "host/process/applet_child.h"

namespace host {

// The launcher's run for each child: its order read, then played.
ChildRun AppletRun();

}  // namespace host
