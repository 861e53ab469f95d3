// signal_names.h - host side: the words a report uses for a fatal signal.
//
// Allocation-free (velkar's own crash handler calls it): "SIGSEGV (bad memory access)".
#pragma once

#include <csignal>

namespace host {

inline const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (bad memory access)";
    case SIGBUS:
        return "SIGBUS (bus error: memory that cannot be reached, e.g. past a mapped file's end)";
    case SIGFPE:
        return "SIGFPE (arithmetic fault, e.g. an integer divided by zero)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGABRT:
        return "SIGABRT (abort)";
    case SIGSYS:
        return "SIGSYS (a system call the applet may not make)";
    case SIGKILL:
        return "SIGKILL (killed)";
    case SIGTERM:
        return "SIGTERM (terminated)";
    case SIGTRAP:
        return "SIGTRAP (trace trap)";
    default:
        return "a fatal signal";
    }
}

}  // namespace host
