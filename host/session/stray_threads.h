// stray_threads.h - host side (session): threads of the process that are in a module's code.
//
// An applet may start a thread of its own and leave it running when it is released. Unloading
// the module then pulls its code from under that thread, which faults the next time it runs.
// Before unloading, the session asks which threads other than the caller are waiting with a
// return address into the module's code on their stacks (a thread blocked in a system call
// names its stack pointer in /proc/self/task/TID/syscall; the stack is read through
// /proc/self/mem, so a page that is not there is no fault). Such a module is not unloaded and
// the threads are reported as left behind. (One that never waits cannot be read; it faults
// once the code is gone, which a report of its process's end then names.)
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace host {

struct CodeRange {
    uint64_t start = 0, end = 0;
};

// The executable segments of the object loaded at base (dl_iterate_phdr).
std::vector<CodeRange> CodeOf(uintptr_t base);
// The threads of this process other than the calling one whose stacks hold a return address
// into code.
std::vector<pid_t> ThreadsInCode(const std::vector<CodeRange>& code);

}  // namespace host
