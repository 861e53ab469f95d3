// dead_service.h - host side: the tables a released GL or EGL service object takes.
//
// A call read through the released object's table lands here: each entry reports the call as
// the applet's fault to the session current for the call (its ledger, ledger.h) and answers a
// zero of its result type, doing nothing. The object operations are left null: the service's
// own dead AddRef and Release go there (service_object.h). The frame's binding keeps the table
// it registered rather than the object; its calls reach the static tables, which touch nothing
// of the object and serve the session current for the call, so they stay harmless.
#pragma once

#include "frame/platform.h"

namespace host {

const GLServiceOps& DeadGLEntries();
const EGLServiceOps& DeadEGLEntries();

}  // namespace host
