// mesa_limits.h - host side (graphics): what Mesa's OpenGL ES 1.x gives, against what a handset's
// GL asks for.
//
// Mesa's limits are read once a process, the first time they are asked for, on a thread of the
// probe's own with a 1x1 pbuffer and a context made for it: no binding of the caller's changes.
// Given a folder (SetMesaLimitsFolder: an applet's process gives its shader cache), they are kept
// there under this Mesa's key and read from the file by the next process (mesa_limits_cache.h).
#pragma once

#include <string>

#include "host/graphics/gl_limits.h"

namespace host {

// Mesa's limits (the bits those of the host's config for a screen depth); false and a one-line
// error when Mesa cannot be started.
bool ReadMesaGlLimits(int depth, GlLimits* mesa, std::string* error);

// Where Mesa's limits are kept between processes ("": nowhere, read from Mesa each process);
// before the first read.
void SetMesaLimitsFolder(const std::string& folder);

// Why wanted asks more than mesa gives, one line naming the first limit ("GL_MAX_TEXTURE_SIZE
// 32768 is above the 16384 Mesa gives"); empty when it asks no more.
std::string GlLimitsAbove(const GlLimits& wanted, const GlLimits& mesa);

// The same against this process's Mesa for a width x height screen of depth bits (Mesa, when
// this starts it, starts with the rasteriser threads planned for that screen); the error when
// Mesa cannot be read.
std::string GlLimitsAboveMesa(const GlLimits& wanted, int width, int height, int depth);

}  // namespace host
