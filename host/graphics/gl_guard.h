// gl_guard.h - host side: the GL service's guard, for the calls where Mesa trusts its caller.
//
// A handset has a GL of its own that refuses what it cannot take; Mesa instead may read or write
// wherever a size or pointer says, and its limits are a PC's. The guarded table is Mesa's with
// these entries wrapped: texture uploads, copies and reads (sides against the handset's
// GL_MAX_TEXTURE_SIZE, pixel extents), the draw calls (every enabled array and the indices
// against the count), the calls that read or write through a pointer (matrices, glGetIntegerv,
// the ...xv parameters, texture names); and for the handset's limits (its GlLimits, the EGL
// adapter's): the getters answer them, GL_TEXTUREi, GL_LIGHTi and GL_CLIP_PLANEi past its counts
// are GL_INVALID_ENUM, a push past a matrix stack's depth GL_STACK_OVERFLOW and a pop of its last
// matrix GL_STACK_UNDERFLOW (the guard follows each context's matrix mode, active unit and
// stacks), a viewport past its dimensions is clamped. A refused call never reaches Mesa and
// answers its error (else GL_INVALID_VALUE; GL_INVALID_OPERATION for a draw with an enabled
// array at null) through glGetError. A pointer into a Helper_Malloc block is checked against
// the block's end (at the end there is no room); a pointer into a block the applet freed (as
// long as the ledger remembers it) is refused whatever the sizes, with a line on stderr naming
// the call, once per call; other pointers are the module's own data and are trusted. Each
// guarded entry first checks that it is called on the event thread (event_thread.h). The guard
// also tells the session's GlNames of textures made and deleted. The draws and glClear of a
// frame nobody looks at go to Mesa under an empty scissor (unseen_frame.h). Every other entry
// point stays Mesa's own function.
#pragma once

#include "frame/platform.h"

namespace host {

const GLServiceOps& GuardedGLOps();
// True when the last guarded call on this thread was refused (the trace then reads no texels).
bool GuardRefusedLastCall();
// The guarded getters the platform's GL service has no entry for (glGetFixedv, glGetFloatv,
// glGetBooleanv), by name, for eglGetProcAddress; null for any other name.
void* GuardedGetter(const char* name);

}  // namespace host
