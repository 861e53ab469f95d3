// gl_trace.h - host side: the GL trace, one line per GL or EGL call the module makes.
//
// name(arg, arg, ...) [= result]: integers in decimal, enumerants and bit masks in hex, EGL
// handles as short ids in order of first appearance (dpy1, cfg1, surf1, ctx1; none for
// EGL_NO_...), the matrix of glLoadMatrixx/glMultMatrixx as [hex,...], the texels of
// glTexImage2D/glTexSubImage2D as LEN:DIGEST (bytes, FNV-1a 64), null or ptr for other pointers.
// The traced tables wrap the real ones only when a trace (plain, or readable with symbolic
// enumerants: glShadeModel(GL_FLAT)) is asked for, or an inspection (gl_inspection.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/graphics/gl_inspection.h"
#include "host/platform/current_call.h"

namespace host {

class GlTrace {
  public:
    // out: the plain trace; named: the readable one (either may be null).
    explicit GlTrace(FILE* out = nullptr, FILE* named = nullptr) : out_(out), named_(named) {}
    // Whether the service tables must be the traced ones.
    bool on() const { return out_ || named_ || inspection_; }
    FILE* out() const { return out_; }
    FILE* named() const { return named_; }
    // Feed inspection too (null: stop); set before the applet asks for its GL service.
    void inspect(GlInspection* inspection) { inspection_ = inspection; }
    GlInspection* inspection() const { return inspection_; }
    // The short id of an EGL handle of the given kind ("dpy", "cfg", "surf", "ctx").
    std::string handleId(const char* kind, const void* handle);

    // The trace the traced operations write to during a call into the module.
    using Scope = CurrentCall<GlTrace>::Scope;

  private:
    FILE* out_;
    FILE* named_;
    GlInspection* inspection_ = nullptr;
    struct Known {
        std::string kind;
        const void* handle;
        std::string id;
    };
    std::vector<Known> known_;
};

const GLServiceOps& TracingGLOps();
const EGLServiceOps& TracingEGLOps();

// A line of the plain trace in the readable form (enumerants and masks by name, the rest as it
// is); a line that is no traced call comes back unchanged.
std::string ReadableTraceLine(const std::string& line);

// FNV-1a 64 of bytes, as the trace prints texel data.
uint64_t Fnv1a64(const void* data, size_t size);
// Bytes a pixel of format/type (GL_RGB/GL_UNSIGNED_BYTE: 3, ...); 0 for an unknown pair.
int BytesPerPixel(GLenum format, GLenum type);

}  // namespace host
