// egl_service.h - host side: the EGL service objects a module creates through the shell.
//
// Each object carries the operation table of the EGL adapter (egl_operations.cpp), or with a GL
// trace the traced one (gl_trace.h), chosen when the object is made. The operations themselves
// reach the session's adapter as the current one (egl_adapter.h), not through the object.
#pragma once

#include "frame/platform.h"
#include "host/graphics/egl_adapter.h"
#include "host/platform/ledger.h"

namespace host {

// The adapter's operation table, and the first two operations every EGL service object has.
const EGLServiceOps& AdapterEGLOps();
const ObjectOps& EglServiceObjectOps();
// Shell_CreateInstance for ClsEGLService.
int CreateEGLService(EglAdapter& adapter, Ledger& ledger, bool traced, void** out);

}  // namespace host
