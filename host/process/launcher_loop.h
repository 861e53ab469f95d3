// launcher_loop.h - host side, the launcher process: velkar_applet's command loop.
//
// A small loop and nothing else: it forks one child per Launch, reaps children as they end and
// reports pid and wait status, and exits when velkar's end of the socket closes (after killing
// and reaping what is left). It stays single-threaded and never starts EGL, so each fork is of
// a process without threads. The launcher and each child ask for SIGKILL when their parent
// dies and then check that it has not died already, so that kill -9 of velkar leaves nothing
// behind.
#pragma once

#include <functional>

namespace host {

// What runs in each child: given the descriptors of the Launch (launcher_protocol.h's order),
// answers the child's exit status.
using ChildEntry = std::function<int(int channel, int frames, int output)>;

// Ties the calling process to parentPid (SIGKILL when it dies); false when it is gone already.
bool StayWithParent(int parentPid);

// The loop on socket until it closes; answers the launcher's exit status.
int RunLauncher(int socket, const ChildEntry& entry);

// velkar_applet's main: argv[1] is velkar's pid; the socket is kLauncherSocketFd.
int LauncherMain(int argc, char** argv, const ChildEntry& entry);

}  // namespace host
