// launcher_protocol.h - host side, both processes: the messages between velkar and its
// launcher, velkar_applet.
//
// velkar asks for one process per applet run (Launch, with the descriptors the child gets);
// the launcher forks it, answers its pid (Launched) or why it could not (LaunchFailed), and
// reports each child's end with its wait status (Ended). The launcher exits when velkar's end
// of the socket closes.
#pragma once

#include <cstdint>

namespace host {

enum LauncherMessage : uint32_t {
    kLaunch = 1,        // velkar -> launcher: LaunchRecord, with the child's descriptors
    kLaunched = 2,      // launcher -> velkar: LaunchedRecord
    kLaunchFailed = 3,  // launcher -> velkar: LaunchFailedRecord
    kEnded = 4,         // launcher -> velkar: EndedRecord
};

// The descriptors a Launch carries, in this order.
enum LaunchFd : uint32_t {
    kLaunchChannel = 0,  // the child's end of its channel to velkar
    kLaunchFrames = 1,   // the shared region's memfd
    kLaunchOutput = 2,   // the write end of a pipe whose read end velkar drains (stdout, stderr)
    kLaunchFdCount = 3,
};

struct LaunchRecord {
    uint32_t run = 0;  // velkar's number for the run, echoed in the answer
    uint32_t reserved = 0;
};
struct LaunchedRecord {
    uint32_t run = 0;
    int32_t pid = 0;
};
struct LaunchFailedRecord {
    uint32_t run = 0;
    int32_t error = 0;  // errno of the fork
};
struct EndedRecord {
    int32_t pid = 0;
    int32_t status = 0;  // as waitpid gave it
};

// The descriptor the launcher finds its socket on.
constexpr int kLauncherSocketFd = 3;

}  // namespace host
