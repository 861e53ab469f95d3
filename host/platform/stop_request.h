// stop_request.h - host side: a request from outside to end the run (SIGINT, SIGTERM, SIGHUP),
// and how the program ends once it has been honoured.
//
// The handler only notes the signal and wakes whoever waits on StopWakeFd(). The run takes the
// request between calls into the applet (the session's loops, the window's wait) and ends as
// the window's quit does: every output finished, the usual report. EndProcess then ends the
// program by the same signal (default action, raised again), so that a shell sees 128+N and a
// loop around velkar stops. A second signal, or one not taken within 2 s (an applet busy in a
// handler), ends the program at once from the handler, after removing the temporaries of the
// unfinished outputs (output_file.h) and naming each. SIGHUP is taken as SIGTERM is; SIGPIPE is
// ignored, so that a write to a closed pipe fails with EPIPE like any other write; a signal that
// was ignored when the program started (a shell's background job, nohup) stays ignored.
#pragma once

namespace host {

// Once, by the program, before any thread starts: the handlers above.
void InstallStopSignals();

// The signal that asked the run to stop, 0 when none did. Asking takes the request: from then
// on the 2-second limit does not apply.
int StopSignal();
inline bool StopRequested() { return StopSignal() != 0; }
// Readable once a stop has been requested (an eventfd; -1 without InstallStopSignals): a wait
// that watches it ends at once.
int StopWakeFd();
// A stop asked of this process by another (velkar of its applet's process), as if signal had
// come: the run ends as it would have, and the program itself is not ended by it.
void RequestStopAsIfBy(int signal);
// From now on a request is taken as it comes: the run is over and its outputs are being
// finished, which a second signal still cuts short.
void TakeStopRequestsAtOnce();
// "SIGINT" for SIGINT, and so on for the three signals.
const char* StopSignalName(int signal);

// The program's end: when a stop signal was taken, standard output and error are flushed and
// the program ends by that signal (this does not return); otherwise it answers status.
int EndProcess(int status);

}  // namespace host
