// protections.h - host side, both processes: which protections confine an applet's process, and
// the one line that tells the user (logs, docs, velkar --version).
#pragma once

#include <string>

namespace host::sandbox {

struct Protections {
    bool confined = true;         // false: turned off (--no-sandbox)
    int landlockAbi = 0;          // the Landlock ABI applied; 0: none
    std::string landlockMissing;  // why there is none
    bool seccomp = false;
    std::string seccompMissing;  // why there is none
};

// What Confine would apply in a process started now on this kernel (Landlock's ABI, seccomp
// unless under valgrind): for velkar --version and the docs.
Protections OfferedProtections();

// "landlock ABI 7: files, TCP, signals, abstract sockets; seccomp: on", or with what is missing
// and why ("landlock: not in this kernel; seccomp: on"), or "confinement: off (--no-sandbox)".
std::string DescribeProtections(const Protections& protections);

// The warning velkar prints once when --no-sandbox turns confinement off.
extern const char kNoSandboxWarning[];

}  // namespace host::sandbox
