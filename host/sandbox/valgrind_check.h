// valgrind_check.h - host side, applet process: whether the process runs under valgrind, which
// makes system calls of its own (no seccomp filter is loaded there) and passes on only those it
// knows (valgrind 3.19 does not know Landlock's).
#pragma once

namespace host::sandbox {

bool UnderValgrind();

}  // namespace host::sandbox
