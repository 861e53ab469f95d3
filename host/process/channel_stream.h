// channel_stream.h - host side, the applet's process: a FILE* whose bytes go to velkar.
//
// Every file of a run is velkar's to write: in the applet's process the log, the traces and
// the run's own standard output and error are streams whose buffers travel as output messages
// on the channel, and velkar writes them where they belong. A stream keeps stdio's buffering
// (a trace's lines go in large chunks; the error stream, as stderr, unbuffered).
#pragma once

#include <cstdio>

#include "host/process/applet_messages.h"

namespace host {

// A stream for channel's stream; buffered or not. Null when stdio refuses one.
FILE* OpenChannelStream(int channel, OutputStream stream, bool buffered);

}  // namespace host
