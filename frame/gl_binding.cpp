// gl_binding.cpp - the module's GL ES and EGL entry points, generated from gl_entry_points.def.
//
// Each entry point reads the current service's operation table and calls the operation of its
// own name with its own arguments, returning the result unchanged. Before any registration the
// table is an inert one (every operation does nothing and answers zero, so eglGetError reports
// no success), which keeps a stray call harmless without a test on every call.
#include "gl_binding.h"

#include "inert_service.h"

namespace {

using velkar::kInertEGLOps;
using velkar::kInertGLOps;

// The registered services themselves are not needed to forward a call: their tables are.
const GLServiceOps* currentGL = &kInertGLOps;
const EGLServiceOps* currentEGL = &kInertEGLOps;

}  // namespace

void RegisterGLService(GLService* service) { currentGL = service ? service->ops : &kInertGLOps; }

void RegisterEGLService(EGLService* service) {
    currentEGL = service ? service->ops : &kInertEGLOps;
}

// The definitions sit beside the Khronos declarations of <GLES/gl.h> and <EGL/egl.h>: a
// parameter list that differs from the header's is a conflicting declaration and does not
// compile. They are the module's exports; everything else in it is hidden.
#define VELKAR_EXPORT __attribute__((visibility("default")))
extern "C" {
#define VELKAR_GL_ENTRY(ret, name, params, args) \
    VELKAR_EXPORT ret GL_APIENTRY name params { return currentGL->name args; }
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    VELKAR_EXPORT ret EGLAPIENTRY name params { return currentEGL->name args; }
#include "gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

// Aliases under which some platforms link the EGL entry points.
VELKAR_EXPORT EGLDisplay _eglGetDisplay(EGLNativeDisplayType display) {
    return currentEGL->eglGetDisplay(display);
}
VELKAR_EXPORT EGLSurface _eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config,
                                                 EGLNativeWindowType win, const EGLint* attribs) {
    return currentEGL->eglCreateWindowSurface(dpy, config, win, attribs);
}
VELKAR_EXPORT EGLSurface _eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config,
                                                 EGLNativePixmapType pixmap,
                                                 const EGLint* attribs) {
    return currentEGL->eglCreatePixmapSurface(dpy, config, pixmap, attribs);
}
VELKAR_EXPORT EGLBoolean _eglCopyBuffers(EGLDisplay dpy, EGLSurface surface,
                                         EGLNativePixmapType target) {
    return currentEGL->eglCopyBuffers(dpy, surface, target);
}
}
