// seccomp_filter.h - host side, applet process: the seccomp filter built from the policy table
// (seccomp_policy.h) with libseccomp, and loaded on every thread of the process.
#pragma once

#include <sys/types.h>

#include <string>

namespace host::sandbox {

// Loads the policy for the process whose own pid is self (the rows that spare the process itself
// compare against it, so the filter is built after the fork). Every thread of the process gets
// it, threads started before included. False and a one-line error when libseccomp or the kernel
// refuses it (an unknown call name in the table is such an error).
bool LoadSeccompPolicy(pid_t self, std::string* error);

// Whether the kernel takes seccomp filters at all.
bool SeccompOffered();

}  // namespace host::sandbox
