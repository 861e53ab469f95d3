// gl_enum_names.h - host side (graphics): the symbolic names of OpenGL ES 1.x and EGL enumerants.
//
// One table for everything that shows GL values to a person: the readable GL trace, `velkar
// trace` and the inspector's GL panel. Values without a name read as hex, as the plain trace has.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// "GL_FLAT" for 0x1D00, or null when the value has no GL ES 1.x name.
const char* GlEnumName(uint32_t value);
// "EGL_SUCCESS" for 0x3000, or null.
const char* EglEnumName(uint32_t value);
// A value passed to (or answered by, with param "") the entry point function's parameter param,
// named as that parameter means it: glClear's mask as "GL_COLOR_BUFFER_BIT | ...", glDrawArrays'
// mode as "GL_TRIANGLES", glGetError's 0 as "GL_NO_ERROR", EGL names for egl* functions;
// "0x%04X" for a value with no name.
std::string SymbolicValue(const char* function, const char* param, uint32_t value);

}  // namespace host
