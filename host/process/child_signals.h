// child_signals.h - host side, the applet's process: what its signal handlers leave in the
// shared region for velkar.
//
// Installed before confinement: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGSYS) writes the signal, its address and place, then the backtrace, into the fault record,
// step by step, and ends the process by the same signal, so that velkar reads both the wait
// status and the record. kBacktraceSignal asks the event thread for its backtrace (the
// watchdog's fallback where velkar may not attach). The handlers run on their own stack and
// call nothing that allocates or locks (glibc's backtrace is loaded when they are installed).
#pragma once

#include <csignal>

#include "host/process/shared_region.h"

namespace host {

// The signal velkar sends the event thread (tgkill) for its backtrace.
int BacktraceSignal();

void InstallChildSignalHandlers(SharedControl* control);

}  // namespace host
