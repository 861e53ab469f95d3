// seccomp_policy.h - host side, applet process: the system calls the applet's process is refused,
// each with its answer and the reason, as one table.
//
// Everything not in the table is allowed: the filter takes away what lets an applet reach past
// its own process (new processes, programs, sockets, other processes' memory and signals), and
// the answers are errors the applet sees, never a kill.
#pragma once

#include <cstdint>
#include <vector>

namespace host::sandbox {

// When a row refuses its call, by one argument.
enum class RefuseWhen {
    Always,
    FlagClear,  // (argument & value) == 0: clone without CLONE_THREAD
    Equals,     // argument == value: a prctl option
    NotSelf,    // argument != the process's own pid: a signal's target
    NotZero,    // argument != 0: another process's limits (0 names the caller)
};

struct SeccompRule {
    const char* call;  // the system call's name, as libseccomp knows it
    int error;         // the errno the caller sees: EPERM, or ENOSYS for a call that looks absent
    RefuseWhen when;
    unsigned argument;  // for all but Always
    uint64_t value;     // for FlagClear and Equals
    const char* why;
};

// Every row, in the order the filter adds them.
const std::vector<SeccompRule>& SeccompPolicy();

// System calls of another ABI than the process's own (i386's int 0x80 on x86-64, x32).
struct ForeignAbiRule {
    int error;
    const char* why;
};
const ForeignAbiRule& SeccompForeignAbiRule();

}  // namespace host::sandbox
