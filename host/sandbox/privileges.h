// privileges.h - host side, applet process: giving up every privilege the process was started
// with before the applet runs.
#pragma once

#include <string>

namespace host::sandbox {

// Sets no_new_privs (nothing the process does later gains a privilege) and drops every
// capability: effective, permitted, inheritable, ambient and, where the process may, the bounding
// set. An applet started by root then is root without root's powers (no device nodes, raw I/O,
// kernel modules, clock, other users' files). False and a one-line error when the kernel refuses.
bool DropPrivileges(std::string* error);

}  // namespace host::sandbox
