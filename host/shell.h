// shell.h - host side: the shell, through which a module creates services and arms timers.
//
// Shell_CreateInstance makes a display, file manager, menu control, GL service or EGL service
// and fails with a nonzero status for any other class. Shell_SetTimer and Shell_CancelTimer
// work on the session's one-shot timer queue (timers.h) on the session's clock.
#pragma once

#include "host/session.h"

namespace host {

// The session's shell, with one reference that the session owns.
Shell* CreateShell(Session::Impl& session);
// Free the shell whatever references are left (the session's end; the module is gone).
void DestroyShell(Shell* shell);

}  // namespace host
