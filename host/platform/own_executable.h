// own_executable.h - host side: where the running program's file is, for finding velkar's own
// files beside it (its plug-ins, the applet's launcher) and for naming it.
#pragma once

#include <string>

namespace host {

// The running program's file, from /proc/self/exe ("" when it cannot be read).
std::string OwnExecutable();
// Its folder, with a trailing slash ("" when unknown).
std::string ProgramDir();

}  // namespace host
