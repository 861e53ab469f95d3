// gl_service.h - host side: the GL service, Mesa's OpenGL ES 1.x (libGLESv1_CM) itself.
//
// The operation table points straight at Mesa's functions but for the calls where Mesa trusts
// its caller, which go through the guard (gl_guard.h): a GL call from the module costs one
// indirect call more than a direct one and nothing else. With a GL trace the table is the
// tracing one (gl_trace.h, over the guarded table) instead, chosen when the service object is
// made.
#pragma once

#include "frame/platform.h"
#include "host/platform/ledger.h"

namespace host {

// Mesa's entry points, in the order of the service's operations (unguarded).
const GLServiceOps& MesaGLOps();
// Shell_CreateInstance for ClsGLService.
int CreateGLService(Ledger& ledger, bool traced, void** out);

}  // namespace host
