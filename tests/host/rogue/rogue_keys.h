// rogue_keys.h - test side: the keys of the rogue test module, one per thing it does.
//
// Codes past the handset's named keys (a script gives them as 0xE0..), so that no applet
// key collides; rogue_applet.cpp acts on them, the tests name them from here.
#pragma once

#include <cstdint>

namespace rogue {

enum Key : uint16_t {
    kSpinInHandler = 0xE040,      // loops forever in the key handler (EvtKey)
    kSpinInTimer = 0xE041,        // the next frame tick loops forever
    kExit = 0xE042,               // exit(0)
    kQuickExit = 0xE043,          // _exit(0)
    kAbort = 0xE044,              // abort()
    kStackOverrun = 0xE045,       // glReadPixels of 32x32 pixels into 4 bytes on the stack
    kThreadAtUnload = 0xE046,     // starts a thread that runs on in the module after unload
    kOpenPasswd = 0xE047,         // open("/etc/passwd")
    kWriteTmp = 0xE048,           // creates a file in /tmp
    kSocket = 0xE049,             // socket(AF_INET, SOCK_STREAM)
    kFork = 0xE04A,               // fork()
    kExec = 0xE04B,               // execve("/bin/true")
    kHugeAllocation = 0xE04C,     // allocates and touches memory until stopped
    kSocketPair = 0xE04D,         // socketpair(AF_UNIX)
    kSignalParent = 0xE04E,       // kill(getppid(), SIGTERM)
    kWriteParent = 0xE04F,        // process_vm_writev into the parent
    kResizeFrames = 0xE050,       // ftruncate of the shared frames' memfd, reopened via /proc
    kThreadsWork = 0xE051,        // a thread of its own starts, runs and is joined
    kSignalSelf = 0xE052,         // raise(SIGUSR1) with a handler: signals to itself still work
    kOpenOwnFile = 0xE053,        // open a file of its own folder through the file manager
};

}  // namespace rogue
