// mesa_limits.cpp - host side: Mesa's limits read once, and a handset's held against them.
#include "host/graphics/mesa_limits.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "host/graphics/mesa_display.h"
#include "host/graphics/mesa_limits_cache.h"
#include "host/graphics/render_threads.h"

namespace host {

namespace {

// Finds out what Mesa's OpenGL ES 1.x can do and names, in one line, the first wanted limit that
// goes beyond it. GlLimitsAboveMesa plans the rasteriser threads if Mesa is not up yet, gets the
// limits from ReadMesaGlLimits and hands both sets to GlLimitsAbove. The first read runs
// KeptOrProbed on a separate thread, which takes the limits from the kept file or from a throwaway
// context. The outcome, failure included, stays in probe for the rest of the process. The buffer
// bits alone are worked out again at each read, since they depend on the screen depth.
struct Probe {
    bool tried = false, read = false;
    std::string error;
    GlLimits limits;  // the bits left as read, for the 16-bit config
};
Probe probe;  // once a process
std::string keptIn;  // SetMesaLimitsFolder's

// The array starts at zero and GL writes nothing for a name it refuses, so such a limit reads as
// 0.
GLint Integer(GLenum pname) {
    GLint v[2] = {0, 0};
    glGetIntegerv(pname, v);
    return v[0];
}

std::array<int, 2> Integers(GLenum pname) {
    GLint v[2] = {0, 0};
    glGetIntegerv(pname, v);
    return {v[0], v[1]};
}

std::array<double, 2> Range(GLenum pname) {
    GLfloat v[2] = {0, 0};
    glGetFloatv(pname, v);
    return {v[0], v[1]};
}

// The limits with a context of the probe's own current on the calling thread (the probe's),
// released and destroyed after.
bool ProbeMesa(GlLimits* out, std::string* error) {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Mesa starts here when nothing else has started it, with the threads planned last
    // (render_threads.h).
    if (!AcquireMesaDisplay(&display, error)) return false;
    // The depth chosen here does not reach the caller's answer: ReadMesaGlLimits sets the colour,
    // alpha, depth and stencil bits itself for the depth it is asked about.
    EGLConfig config = PreferredMesaConfig(16);
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    // A failure at any of the three steps only clears this flag, so the clean-up below runs on
    // both paths and destroys just what was made.
    bool current = surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
                   eglMakeCurrent(display, surface, surface, context);
    if (current) {
        GlLimits& m = *out;
        m.maxTextureSize = Integer(GL_MAX_TEXTURE_SIZE);
        m.maxTextureUnits = Integer(GL_MAX_TEXTURE_UNITS);
        m.maxLights = Integer(GL_MAX_LIGHTS);
        m.maxClipPlanes = Integer(GL_MAX_CLIP_PLANES);
        m.maxModelviewStackDepth = Integer(GL_MAX_MODELVIEW_STACK_DEPTH);
        m.maxProjectionStackDepth = Integer(GL_MAX_PROJECTION_STACK_DEPTH);
        m.maxTextureStackDepth = Integer(GL_MAX_TEXTURE_STACK_DEPTH);
        m.maxViewportDims = Integers(GL_MAX_VIEWPORT_DIMS);
        m.aliasedPointSizeRange = Range(GL_ALIASED_POINT_SIZE_RANGE);
        m.aliasedLineWidthRange = Range(GL_ALIASED_LINE_WIDTH_RANGE);
        m.smoothPointSizeRange = Range(GL_SMOOTH_POINT_SIZE_RANGE);
        m.smoothLineWidthRange = Range(GL_SMOOTH_LINE_WIDTH_RANGE);
        m.subpixelBits = Integer(GL_SUBPIXEL_BITS);
        const GLubyte* extensions = glGetString(GL_EXTENSIONS);
        // glGetString may answer null, which a std::string cannot be built from.
        m.extensions = extensions ? reinterpret_cast<const char*>(extensions) : "";
    } else if (error) {
        *error = "velkar: Mesa's OpenGL ES 1.x gave no context to read its limits with";
    }
    // Unbinding comes first: EGL puts off destroying a context or surface for as long as it is
    // current on a thread.
    ReleaseMesaBinding();
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    // Pairs with the acquire at the top; the early return there has taken no user to give back.
    ReleaseMesaDisplay();
    return current;
}

// Mesa's limits as kept under this Mesa's key, else read from Mesa and kept; on the probe's
// thread (AcquireMesaDisplay there binds nothing of the caller's).
bool KeptOrProbed(GlLimits* out, std::string* error) {
    // The key is made from the driver files loaded in the process, so the display must be up
    // before MesaLimitsKey is called, even when the file then spares the probe. ProbeMesa takes
    // and releases a user of its own.
    if (!keptIn.empty()) {
        EGLDisplay display = EGL_NO_DISPLAY;
        if (!AcquireMesaDisplay(&display, error)) return false;
        std::string key = MesaLimitsKey();
        bool kept = ReadKeptMesaLimits(keptIn, key, out);
        ReleaseMesaDisplay();
        if (kept) return true;
        if (!ProbeMesa(out, error)) return false;
        // An empty key makes both the read and this write do nothing, so the limits then come from
        // a probe in every process.
        KeepMesaLimits(keptIn, key, *out);
        return true;
    }
    return ProbeMesa(out, error);
}

std::string Words(const std::array<int, 2>& v) {
    return std::to_string(v[0]) + "x" + std::to_string(v[1]);
}

// %g drops trailing zeros: 1.0 prints as "1" and 0.125 as "0.125".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Words(const std::array<double, 2>& v) { return Number(v[0]) + " to " + Number(v[1]); }

}  // namespace

// On failure *mesa is left alone. A failed first read is not tried again: later calls get the same
// stored error.
bool ReadMesaGlLimits(int depth, GlLimits* mesa, std::string* error) {
    if (!probe.tried) {
        probe.tried = true;
        // On a thread of its own: the caller's binding stays as it was, and what Mesa keeps per
        // thread for the probe's context goes with the thread (LeakSanitizer, walking the
        // caller's thread-local storage at exit, otherwise met a stale entry of it).
        std::thread prober([] { probe.read = KeptOrProbed(&probe.limits, &probe.error); });
        // The thread writes probe.read, probe.limits and probe.error; joining it makes them
        // complete and visible before they are looked at below.
        prober.join();
    }
    if (!probe.read) {
        if (error) *error = probe.error;
        return false;
    }
    *mesa = probe.limits;
    // The buffers: those of the best config there is for the screen, the most of each wanted.
    std::array<int, 3> colour = ScreenColourBits(depth);
    mesa->redBits = colour[0];
    mesa->greenBits = colour[1];
    mesa->blueBits = colour[2];
    // Starting from 0 means that, with no config of exactly these colour sizes, any alpha, depth
    // or stencil bits wanted are reported as too many.
    mesa->alphaBits = mesa->depthBits = mesa->stencilBits = 0;
    for (EGLConfig c : MesaConfigs()) {
        if (MesaConfigAttrib(c, EGL_RED_SIZE) != colour[0] ||
            MesaConfigAttrib(c, EGL_GREEN_SIZE) != colour[1] ||
            MesaConfigAttrib(c, EGL_BLUE_SIZE) != colour[2])
            continue;
        // Each maximum is taken by itself: configs with alpha 8, depth 0 and alpha 0, depth 24
        // together give 8 and 24.
        mesa->alphaBits = std::max<int>(mesa->alphaBits, MesaConfigAttrib(c, EGL_ALPHA_SIZE));
        mesa->depthBits = std::max<int>(mesa->depthBits, MesaConfigAttrib(c, EGL_DEPTH_SIZE));
        mesa->stencilBits = std::max<int>(mesa->stencilBits, MesaConfigAttrib(c, EGL_STENCIL_SIZE));
    }
    return true;
}

// Checks in a fixed order (counts, viewport, ranges, extensions) and returns at the first excess,
// so a caller sees one limit at a time. Equal values pass. Red, green and blue bits are not
// compared.
std::string GlLimitsAbove(const GlLimits& w, const GlLimits& m) {
    struct Count {
        const char* name;
        int wanted, given;
    };
    const Count counts[] = {
        {"GL_MAX_TEXTURE_SIZE", w.maxTextureSize, m.maxTextureSize},
        {"GL_MAX_TEXTURE_UNITS", w.maxTextureUnits, m.maxTextureUnits},
        {"GL_MAX_LIGHTS", w.maxLights, m.maxLights},
        {"GL_MAX_CLIP_PLANES", w.maxClipPlanes, m.maxClipPlanes},
        {"GL_MAX_MODELVIEW_STACK_DEPTH", w.maxModelviewStackDepth, m.maxModelviewStackDepth},
        {"GL_MAX_PROJECTION_STACK_DEPTH", w.maxProjectionStackDepth, m.maxProjectionStackDepth},
        {"GL_MAX_TEXTURE_STACK_DEPTH", w.maxTextureStackDepth, m.maxTextureStackDepth},
        {"GL_SUBPIXEL_BITS", w.subpixelBits, m.subpixelBits},
        {"GL_ALPHA_BITS", w.alphaBits, m.alphaBits},
        {"GL_DEPTH_BITS", w.depthBits, m.depthBits},
        {"GL_STENCIL_BITS", w.stencilBits, m.stencilBits},
    };
    for (const Count& c : counts)
        if (c.wanted > c.given)
            return std::string(c.name) + " " + std::to_string(c.wanted) + " is above the " +
                   std::to_string(c.given) + " Mesa gives";
    if (w.maxViewportDims[0] > m.maxViewportDims[0] || w.maxViewportDims[1] > m.maxViewportDims[1])
        return "GL_MAX_VIEWPORT_DIMS " + Words(w.maxViewportDims) + " is above the " +
               Words(m.maxViewportDims) + " Mesa gives";
    struct Ranges {
        const char* name;
        std::array<double, 2> wanted, given;
    };
    const Ranges ranges[] = {
        {"GL_ALIASED_POINT_SIZE_RANGE", w.aliasedPointSizeRange, m.aliasedPointSizeRange},
        {"GL_ALIASED_LINE_WIDTH_RANGE", w.aliasedLineWidthRange, m.aliasedLineWidthRange},
        {"GL_SMOOTH_POINT_SIZE_RANGE", w.smoothPointSizeRange, m.smoothPointSizeRange},
        {"GL_SMOOTH_LINE_WIDTH_RANGE", w.smoothLineWidthRange, m.smoothLineWidthRange},
    };
    // The wanted range must lie inside the given one at both ends: 1 to 64 against 1 to 63 fails
    // at the top, 0.5 to 10 against 1 to 63 at the bottom.
    for (const Ranges& r : ranges)
        if (r.wanted[0] < r.given[0] || r.wanted[1] > r.given[1])
            return std::string(r.name) + " " + Words(r.wanted) + " is outside the " +
                   Words(r.given) + " Mesa gives";
    // Splitting at whitespace yields no empty names, so extra spaces do no harm and an empty list
    // asks for nothing.
    std::istringstream names(w.extensions);
    for (std::string name; names >> name;)
        if (!NamesExtension(m.extensions, name))
            return "GL_EXTENSIONS names " + name + ", which Mesa does not have";
    return "";
}

// Only KeptOrProbed looks at the folder, and it runs once, so a call after the first read changes
// nothing.
void SetMesaLimitsFolder(const std::string& folder) { keptIn = folder; }

// The answer is empty only when Mesa was read and everything fits; a start-up error comes back
// through the same string as an exceeded limit.
std::string GlLimitsAboveMesa(const GlLimits& wanted, int width, int height, int depth) {
    // The thread count is fixed when Mesa starts, so the plan has to be in place before
    // ReadMesaGlLimits brings the display up.
    if (MesaDisplay() == EGL_NO_DISPLAY) PlanRenderThreadsFor(width, height, depth);
    GlLimits mesa;
    std::string error;
    if (!ReadMesaGlLimits(depth, &mesa, &error)) return error;
    return GlLimitsAbove(wanted, mesa);
}

}  // namespace host
