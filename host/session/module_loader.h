// module_loader.h - host side: loading a module, creating its applet, and unloading it again.
//
// The module is opened with local symbols (its GL and EGL entry points stay its own), its
// AEEMod_Load gets the session's shell and the helper table, and Module_CreateInstance is asked
// for the manifest's class. Every failure is one line naming the file and what to do.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/session/session.h"

namespace host {

// Fills the session's library, module and applet; on failure leaves nothing loaded.
bool LoadApplet(Session::Impl& session, std::string* error);
// The host's reference on the applet dropped; answers the references left (0: it is gone).
uint32_t ReleaseApplet(Session::Impl& session);
// The host's reference on the module dropped and the library closed, unless threads of its
// own still wait in its code (stray_threads.h): then it stays loaded and those threads are
// answered.
std::vector<pid_t> UnloadModule(Session::Impl& session);

}  // namespace host
