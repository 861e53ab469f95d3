// thread_backtraces.h - host side, velkar: the backtrace of every thread of a stuck applet
// process, taken from outside.
//
// velkar is an ancestor of the applet's process, so the kernel lets it attach (also under
// Yama's ptrace_scope 1): each thread is seized and interrupted (PTRACE_SEIZE, PTRACE_INTERRUPT:
// no signal is sent that the applet could see or catch), unwound with libunwind's ptrace
// accessors, and released again. Nothing here kills anything.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct FrameAddress {
    uint64_t pc = 0;
    std::string function;  // as libunwind names it (demangled), or empty
    uint64_t offset = 0;   // from the function's start
};

struct ThreadBacktrace {
    pid_t tid = 0;
    std::string name;  // the thread's name (/proc/PID/task/TID/comm)
    std::vector<FrameAddress> frames;
};

// Every thread of pid, unwound (at most maxFrames each); false and why (e.g. the kernel
// refused the attach) when not one thread could be.
bool CaptureThreadBacktraces(pid_t pid, int maxFrames, std::vector<ThreadBacktrace>* out,
                             std::string* why);

}  // namespace host
