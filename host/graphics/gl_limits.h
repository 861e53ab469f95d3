// gl_limits.h - host side (graphics): the limits of a handset's GL, which the GL guard answers
// and enforces.
//
// Its fields and defaults are the rows of gl_limits.def; the device profile (host/session)
// holds one, and each session's EGL adapter keeps the one of its run for the guard.
#pragma once

#include <array>
#include <string>

namespace host {

// The C++ types of the property kinds gl_limits.def names (host/session/property_table.h has
// the same kinds with their text forms; graphics does not include the session's headers).
namespace gl_limit_kind {
using Int = int;
using IntPair = std::array<int, 2>;
using RealRange = std::array<double, 2>;
using Text = std::string;
}  // namespace gl_limit_kind

struct GlLimits {
#define VELKAR_GL_LIMIT(kind, member, name, initial, allowed, description) \
    gl_limit_kind::kind member = initial;
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
};

// The colour bits a screen of depth bits a pixel has: red, green, blue.
std::array<int, 3> ScreenColourBits(int depth);
// The depth buffer the host's config has at that screen depth (mesa_display.h).
int ScreenDepthBufferBits(int depth);

// Whether the extension string names extension (a whole word).
bool NamesExtension(const std::string& extensions, const std::string& extension);

}  // namespace host
