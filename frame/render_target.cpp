// render_target.cpp - module side: acquiring, setting up and giving back the render target.
#include "render_target.h"

#include "applet.h"
#include "fixed_point.h"
#include "gl_binding.h"

namespace {

// Takes the pointer by reference so that the caller's field itself becomes null; a second call on
// the same field then does nothing, and a teardown may run after a partial acquisition.
template <typename T>
void GiveBack(T*& object) {
    if (!object) return;
    Object_Release(object);
    object = nullptr;
}

// eglGetError reports on the latest EGL call only and resets the error, so this has to come
// straight after the call being checked. Through the inert table it yields 0, which is not
// EGL_SUCCESS (0x3000).
bool EglSucceeded() { return eglGetError() == EGL_SUCCESS; }

void ShutdownEGL(RenderTarget& rt) {
    // Every step is made whatever the previous one answered.
    eglMakeCurrent(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(rt.eglDisplay, rt.eglContext);
    eglDestroySurface(rt.eglDisplay, rt.eglSurface);
    eglTerminate(rt.eglDisplay);
    rt.eglDisplay = EGL_NO_DISPLAY;
    rt.eglSurface = EGL_NO_SURFACE;
    rt.eglContext = EGL_NO_CONTEXT;
}

}  // namespace

bool AcquireServices(FrameRecord* app) {
    RenderTarget& rt = app->target;
    Shell* shell = app->base.shell;
    // Cleared again before each request, so that a pointer left by the previous one cannot pass
    // the null test.
    void* object = nullptr;
    if (Shell_CreateInstance(shell, ClsGLService, &object) != StatusSuccess || !object)
        return false;
    rt.glService = static_cast<GLService*>(object);
    // From here on the module's gl entry points reach this service; before that they land in
    // whatever table was current.
    RegisterGLService(rt.glService);

    object = nullptr;
    if (Shell_CreateInstance(shell, ClsEGLService, &object) != StatusSuccess || !object)
        return false;  // the GL service stays held until the next teardown
    rt.eglService = static_cast<EGLService*>(object);
    RegisterEGLService(rt.eglService);

    object = nullptr;
    // From this step on, failures gather in ok and end in the single FreeApplet call below; each
    // later step is skipped once one has failed.
    bool ok = Shell_CreateInstance(shell, ClsFileMgr, &object) == StatusSuccess && object;
    if (ok) rt.fileMgr = static_cast<FileMgr*>(object);
    if (ok) {
        Bitmap* bitmap = nullptr;
        ok = Display_GetDeviceBitmap(app->base.display, &bitmap) == StatusSuccess && bitmap;
        if (ok) rt.deviceBitmap = bitmap;
    }
    if (ok) {
        BitmapInfo info = {0, 0, 0};
        ok = Bitmap_GetInfo(rt.deviceBitmap, &info, sizeof info) == StatusSuccess;
        rt.bitmapWidth = info.width;
        rt.bitmapHeight = info.height;
        rt.bitmapDepth = info.depth;
    }
    if (!ok) {
        FreeApplet(&app->base);
        return false;
    }
    return true;
}

bool InitEGL(FrameRecord* app) {
    RenderTarget& rt = app->target;
    // An early return then leaves the handles not yet obtained at their EGL_NO_ values.
    rt.eglDisplay = EGL_NO_DISPLAY;
    rt.eglSurface = EGL_NO_SURFACE;
    rt.eglContext = EGL_NO_CONTEXT;

    rt.eglDisplay = eglGetDisplay(static_cast<EGLNativeDisplayType>(app->base.display));
    if (rt.eglDisplay == EGL_NO_DISPLAY || !EglSucceeded()) return false;
    if (!eglInitialize(rt.eglDisplay, nullptr, nullptr) || !EglSucceeded()) return false;

    // The first config listed; none (an empty list) makes the surface creation fail.
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglGetConfigs(rt.eglDisplay, &config, 1, &count);

    void* window = nullptr;
    if (Bitmap_QueryInterface(rt.deviceBitmap, IidNativeWindow, &window) != StatusSuccess ||
        !window)
        return false;
    const EGLint noAttributes[5] = {EGL_NONE, EGL_NONE, EGL_NONE, EGL_NONE, EGL_NONE};
    rt.eglSurface = eglCreateWindowSurface(rt.eglDisplay, config,
                                           static_cast<EGLNativeWindowType>(window), noAttributes);
    // Released before the surface is checked, so the failure path gives the window back too.
    Object_Release(window);  // held only for the surface's creation
    if (rt.eglSurface == EGL_NO_SURFACE || !EglSucceeded()) return false;

    rt.eglContext = eglCreateContext(rt.eglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (rt.eglContext == EGL_NO_CONTEXT || !EglSucceeded()) return false;

    if (!eglMakeCurrent(rt.eglDisplay, rt.eglSurface, rt.eglSurface, rt.eglContext)) return false;
    return EglSucceeded();
}

// Needs the context InitEGL made current and the bitmap size AcquireServices stored. GL keeps an
// error flag until it is read, so the one glGetError at the end covers the whole sequence.
bool InitGLDefaults(FrameRecord* app) {
    const RenderTarget& rt = app->target;
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glViewport(0, 0, static_cast<GLsizei>(rt.bitmapWidth), static_cast<GLsizei>(rt.bitmapHeight));
    // glFrustumx multiplies the current matrix, hence the identity first. With the near plane at
    // 10 and a half-width of 5, the view reaches x = 5 at depth 10 and x = 10 at depth 20.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // Square whatever the screen's proportions: the scene stretches to the screen.
    glFrustumx(FixedFromInt(-5), FixedFromInt(5), FixedFromInt(-5), FixedFromInt(5),
               FixedFromInt(10), FixedFromInt(100));
    // Modelview stays the current matrix for the code that follows.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return glGetError() == GL_NO_ERROR;
}

void ReleaseServices(FrameRecord* app) {
    RenderTarget& rt = app->target;
    GiveBack(rt.deviceBitmap);
    GiveBack(rt.fileMgr);
    if (appletTraits.releaseOwnServices) appletTraits.releaseOwnServices(app);
    // The shutdown calls go through the EGL service's own table, so they must precede its release.
    if (rt.eglService) ShutdownEGL(rt);
    GiveBack(rt.eglService);
    GiveBack(rt.glService);
}
