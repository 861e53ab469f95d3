// egl_operations.cpp - host side: the 26 operations of the EGL service, in its table's order.
//
// Every operation finds the adapter current for the call (the EGL operations take no object),
// checks the handles it was given against the adapter's table, and only then calls Mesa with
// Mesa's own handles. The error of the last call is kept per adapter; eglGetError answers it
// and resets it to EGL_SUCCESS, as EGL does.
#include "frame/platform.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/graphics/egl_adapter.h"
#include "host/graphics/egl_service.h"
#include "host/graphics/frame_readback.h"
#include "host/graphics/gl_guard.h"
#include "host/graphics/gl_service.h"
#include "host/graphics/gl_trace.h"
#include "host/graphics/mesa_display.h"
#include "host/graphics/unseen_frame.h"
#include "host/platform/event_thread.h"

namespace host {

namespace {

// After a Mesa call that failed: its error, or a generic one if it gave none.
EGLint MesaError() {
    // Reading the error also resets it in Mesa, so this is called once, straight after the failed
    // call. The fallback keeps a failed operation from being reported with EGL_SUCCESS.
    EGLint e = eglGetError();
    return e == EGL_SUCCESS ? EGL_BAD_ALLOC : e;
}


EGLint EGLAPIENTRY GetError() {
    EglAdapter* e = EglAdapter::Current();
    // Without an adapter there is no stored error to read or reset, so this answer repeats on
    // every call.
    if (!e) return EGL_NOT_INITIALIZED;
    EGLint error = e->error;
    e->error = EGL_SUCCESS;
    return error;
}

EGLDisplay EGLAPIENTRY GetDisplay(EGLNativeDisplayType native) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_NO_DISPLAY;
    // The handset has one screen: the default display and every display object name it. Any
    // other pointer is not looked at, only compared, and no EGL error is raised for it: a live
    // object of another kind is simply no display, while a released object or a pointer velkar
    // never handed out is the applet's fault (ledger.h).
    if (native != EGL_DEFAULT_DISPLAY && !e->displays().isLiveDisplay(native)) {
        e->ledger().liveArgument(native, "eglGetDisplay", ServiceCaller());
        return EGL_NO_DISPLAY;
    }
    // The handle exists before eglInitialize; nothing has been asked of Mesa at this point.
    return e->succeed(reinterpret_cast<EGLDisplay>(e->displayHandle()));
}

EGLBoolean EGLAPIENTRY Initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_FALSE;
    // Passing false skips the check for an initialised display, since this call is the one that
    // initialises it.
    if (!e->checkDisplay(dpy, false)) return EGL_FALSE;
    std::string error;
    // The reason goes to the host's stderr, while the module sees only EGL_NOT_INITIALIZED. The
    // display stays uninitialised, so the module may try again.
    if (!e->holdMesa(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return e->fail(EGL_NOT_INITIALIZED, EGL_FALSE);
    }
    // Initialising twice is no error: setInitialized() ignores the repeat, and the version is
    // answered again.
    e->setInitialized(true);
    // The version is the adapter's own, 1.4 as in QueryString, whatever Mesa reports. Either
    // pointer may be null.
    if (major) *major = 1;
    if (minor) *minor = 4;
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY Terminate(EGLDisplay dpy) {
    EglAdapter* e = EglAdapter::Current();
    // Terminating a display that is not initialised passes this check, skips the block below and
    // succeeds.
    if (!e || !e->checkDisplay(dpy, false)) return EGL_FALSE;
    if (e->initialized()) {
        // Everything made on the display goes; what is current stays usable until released.
        for (auto& r : e->surfaces())
            if (!r.deleted) e->destroySurface(r);
        for (auto& r : e->contexts())
            if (!r.deleted) e->destroyContext(r);
        // Mesa's display stays held, so a later Initialize finds the same config list and the same
        // handles for it.
        e->setInitialized(false);
        // Records of the current context and its surfaces survive this, so that ensureBinding()
        // can still restore them after the display is terminated.
        e->collect();
    }
    return e->succeed(EGL_TRUE);
}

const char* EGLAPIENTRY QueryString(EGLDisplay dpy, EGLint name) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return nullptr;
    // The answers are string literals, so the module may keep the pointers for as long as it
    // likes.
    switch (name) {
    case EGL_VENDOR:
        return e->succeed("velkar host (Mesa, surfaceless)");
    case EGL_VERSION:
        return e->succeed("1.4 velkar");
    case EGL_EXTENSIONS:
        return e->succeed("");
    case EGL_CLIENT_APIS:
        return e->succeed("OpenGL_ES");
    default:
        return e->fail(EGL_BAD_PARAMETER, static_cast<const char*>(nullptr));
    }
}

__eglMustCastToProperFunctionPointerType EGLAPIENTRY GetProcAddress(const char* name) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return nullptr;
    // Cleared before the lookup because an unknown or null name is not an EGL error: the answer is
    // null and eglGetError gives EGL_SUCCESS.
    e->error = EGL_SUCCESS;
    if (!name) return nullptr;
    // The GL entry points only (EGL extensions would hand out Mesa's handles), and those of the
    // table the module's GL service has: guarded, and traced when the run traces, so that no
    // call reaches Mesa past the guard. Beside them the getters the service lacks.
    GlTrace* trace = CurrentCall<GlTrace>::get();
    // The table is chosen at each lookup. A pointer handed out earlier keeps leading to the table
    // that was chosen then, even if tracing is switched afterwards.
    const GLServiceOps& gl = trace && trace->on() ? TracingGLOps() : GuardedGLOps();
    if (void* getter = GuardedGetter(name))
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(getter);
// Expands to one string comparison per GL entry, returning the chosen table's pointer on a match.
// The EGL lines of the list expand to nothing, so EGL names are not matched here.
#define VELKAR_GL_ENTRY(ret, entry, params, args) \
    if (std::strcmp(name, #entry) == 0)           \
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(gl.entry);
#define VELKAR_EGL_ENTRY(ret, entry, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    return nullptr;
}

EGLBoolean EGLAPIENTRY GetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint size, EGLint* count) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    if (!count) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    EGLint total = static_cast<EGLint>(e->configs().size());
    // A null array asks for the total alone, and size is then ignored.
    if (!configs) {
        *count = total;
        return e->succeed(EGL_TRUE);
    }
    // With 5 configs, size 3 gives 3, size 8 gives 5 and size -1 gives 0. The lower clamp keeps a
    // negative size from becoming a negative count.
    EGLint n = std::max(0, std::min(size, total));
    for (EGLint i = 0; i < n; ++i)
        configs[i] =
            e->configHandle(static_cast<size_t>(i));
    *count = n;
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY ChooseConfig(EGLDisplay dpy, const EGLint* attribs, EGLConfig* configs,
                                    EGLint size, EGLint* count) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    if (!count) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    // Window surfaces are pbuffers underneath: ask Mesa for pbuffer configs instead.
    constexpr int kMaxPairs = 64;
    // 64 pairs and the closing EGL_NONE take 129 values.
    EGLint real[kMaxPairs * 2 + 1];
    int n = 0;
    bool impossible = false;
    // A null list counts as an empty one, and Mesa then applies its defaults.
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2) {
        // After 64 pairs n is 128, so a 65th pair is refused before anything is written and the
        // last place stays free for the terminator.
        if (n >= kMaxPairs * 2) return e->fail(EGL_BAD_ATTRIBUTE, EGL_FALSE);
        EGLint value = a[1];
        // EGL_DONT_CARE is -1, with all bits set; without this exception it would look like a
        // request for pixmaps.
        if (a[0] == EGL_SURFACE_TYPE && value != EGL_DONT_CARE) {
            if (value & EGL_PIXMAP_BIT) impossible = true;  // no pixmaps on the handset
            // A request for window and pbuffer, 4 | 1, becomes 1, and one for a window alone, 4,
            // becomes 1 as well.
            if (value & EGL_WINDOW_BIT) value = (value & ~EGL_WINDOW_BIT) | EGL_PBUFFER_BIT;
        }
        real[n++] = a[0];
        real[n++] = value;
    }
    real[n] = EGL_NONE;
    // Sized from Mesa's config list and not from the caller's size: the filter below may drop
    // some, and the caller's places should go to those that remain. The extra element keeps the
    // buffer from being empty.
    std::vector<EGLConfig> found(MesaConfigs().size() + 1);
    EGLint got = 0;
    if (!eglChooseConfig(MesaDisplay(), real, found.data(), static_cast<EGLint>(found.size()),
                         &got))
        return e->fail(MesaError(), EGL_FALSE);
    EGLint out = 0;
    // A request for pixmaps succeeds with a count of 0, which is how EGL says that nothing
    // matches. Mesa has been asked all the same, so a malformed list still fails with its error.
    if (!impossible) {
        for (EGLint i = 0; i < got; ++i) {
            // Null means that this session does not list the config. It is skipped without an
            // error and takes no place in the caller's array.
            EGLConfig mine = e->hostConfig(found[static_cast<size_t>(i)]);
            if (!mine) continue;
            if (configs && out < size) configs[out] = mine;
            // With an array, out stops at size; without one it counts every match. For 4 matches
            // and size 2 the count is 2 with an array and 4 without.
            if (!configs || out < size) ++out;
        }
    }
    *count = out;
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY GetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute,
                                       EGLint* value) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    EGLConfig real = e->realConfig(config);
    if (!real) return EGL_FALSE;
    if (!value) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    if (!eglGetConfigAttrib(MesaDisplay(), real, attribute, value))
        return e->fail(MesaError(), EGL_FALSE);
    // The counterpart of the exchange in ChooseConfig: Mesa's bits stay, and the window bit is
    // added because a window surface only needs a pbuffer underneath.
    if (attribute == EGL_SURFACE_TYPE) *value |= EGL_WINDOW_BIT;
    return e->succeed(EGL_TRUE);
}

EGLSurface EGLAPIENTRY CreateWindowSurface(EGLDisplay dpy, EGLConfig config,
                                           EGLNativeWindowType win, const EGLint* attribs) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_NO_SURFACE;
    EGLConfig real = e->realConfig(config);
    if (!real) return EGL_NO_SURFACE;
    // The window is checked but never passed to Mesa. A bad one is also put before the ledger,
    // together with the caller's address.
    if (!e->displays().isLiveNativeWindow(win)) {
        e->ledger().liveArgument(win, "eglCreateWindowSurface", ServiceCaller());
        return e->fail(EGL_BAD_NATIVE_WINDOW, EGL_NO_SURFACE);
    }
    // EGL_RENDER_BUFFER is accepted with any value and is not passed on, as the pbuffer below
    // takes its size alone.
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2)
        if (a[0] != EGL_RENDER_BUFFER) return e->fail(EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE);
    // One window surface per window at a time, as EGL has it.
    for (const auto& r : e->surfaces())
        if (r.window && !r.deleted) return e->fail(EGL_BAD_ALLOC, EGL_NO_SURFACE);
    const Screen& screen = e->screen();
    // The size is read from the screen at creation, to match the readback buffer that addSurface()
    // allocates for the same screen.
    const EGLint size[] = {EGL_WIDTH, screen.width(), EGL_HEIGHT, screen.height(), EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(MesaDisplay(), real, size);
    if (surface == EGL_NO_SURFACE) return e->fail(MesaError(), EGL_NO_SURFACE);
    // Recorded only once Mesa has made the surface, so a failed creation leaves neither a record
    // nor a ledger entry.
    EglSurfaceRecord& kept = e->addSurface(surface, true, "EGL window surface");
    return e->succeed(reinterpret_cast<EGLSurface>(kept.handle));
}

EGLSurface EGLAPIENTRY CreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType,
                                           const EGLint*) {
    EglAdapter* e = EglAdapter::Current();
    // realConfig() is called for its check alone: a bad config is reported as EGL_BAD_CONFIG ahead
    // of the pixmap error.
    if (!e || !e->checkDisplay(dpy) || !e->realConfig(config)) return EGL_NO_SURFACE;
    return e->fail(EGL_BAD_NATIVE_PIXMAP, EGL_NO_SURFACE);  // the handset has no pixmaps
}

EGLSurface EGLAPIENTRY CreatePbufferSurface(EGLDisplay dpy, EGLConfig config,
                                            const EGLint* attribs) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_NO_SURFACE;
    EGLConfig real = e->realConfig(config);
    if (!real) return EGL_NO_SURFACE;
    // The attributes go to Mesa unchanged, a null list included, and Mesa judges them.
    EGLSurface surface = eglCreatePbufferSurface(MesaDisplay(), real, attribs);
    if (surface == EGL_NO_SURFACE) return e->fail(MesaError(), EGL_NO_SURFACE);
    EglSurfaceRecord& kept = e->addSurface(surface, false, "EGL pbuffer surface");
    return e->succeed(reinterpret_cast<EGLSurface>(kept.handle));
}

EGLBoolean EGLAPIENTRY DestroySurface(EGLDisplay dpy, EGLSurface surface) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    EglSurfaceRecord* r = e->findSurface(reinterpret_cast<uintptr_t>(surface));
    if (!r) return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    e->destroySurface(*r);
    // A surface that is still current keeps its record here, but findSurface() no longer sees it,
    // so destroying it again gives EGL_BAD_SURFACE.
    e->collect();
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY QuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute,
                                    EGLint* value) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    EglSurfaceRecord* r = e->findSurface(reinterpret_cast<uintptr_t>(surface));
    if (!r) return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    if (!value) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    // For a window surface too the answer describes the pbuffer beneath it, so width and height
    // are those of the screen at creation.
    if (!eglQuerySurface(MesaDisplay(), r->real, attribute, value))
        return e->fail(MesaError(), EGL_FALSE);
    return e->succeed(EGL_TRUE);
}

EGLContext EGLAPIENTRY CreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share,
                                     const EGLint* attribs) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_NO_CONTEXT;
    EGLConfig real = e->realConfig(config);
    if (!real) return EGL_NO_CONTEXT;
    EGLContext realShare = EGL_NO_CONTEXT;
    if (share != EGL_NO_CONTEXT) {
        // The share handle needs translating as well, since Mesa knows only its own. A destroyed
        // context cannot be shared from, even while it is current.
        EglContextRecord* shared = e->findContext(reinterpret_cast<uintptr_t>(share));
        if (!shared) return e->fail(EGL_BAD_CONTEXT, EGL_NO_CONTEXT);
        realShare = shared->real;
    }
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2) {
        if (a[0] != EGL_CONTEXT_CLIENT_VERSION)
            return e->fail(EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT);
        if (a[1] != 1) return e->fail(EGL_BAD_MATCH, EGL_NO_CONTEXT);  // ES 1.x only
    }
    // The module's list is not forwarded: what passed the loop above can only say version 1, and
    // this says it also when the list was null or empty.
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    // eglCreateContext makes a context for the API bound on this thread, so it is set before each
    // creation and does not depend on earlier calls.
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext context = eglCreateContext(MesaDisplay(), real, realShare, version);
    if (context == EGL_NO_CONTEXT) return e->fail(MesaError(), EGL_NO_CONTEXT);
    EglContextRecord& kept = e->addContext(context);
    return e->succeed(reinterpret_cast<EGLContext>(kept.handle));
}

EGLBoolean EGLAPIENTRY DestroyContext(EGLDisplay dpy, EGLContext context) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    EglContextRecord* r = e->findContext(reinterpret_cast<uintptr_t>(context));
    if (!r) return e->fail(EGL_BAD_CONTEXT, EGL_FALSE);
    e->destroyContext(*r);
    // This may move or erase records, so r is not to be used after it.
    e->collect();
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY MakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                   EGLContext context) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_FALSE;
    // A release needs all three to be empty; a mix of empty and real handles goes on to the checks
    // below.
    bool none = draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE && context == EGL_NO_CONTEXT;
    // The applets release their context with no display at all; Mesa refuses that form, so it
    // becomes a release on the real display.
    if (dpy == EGL_NO_DISPLAY) {
        if (!none) return e->fail(EGL_BAD_DISPLAY, EGL_FALSE);
        // No display check on this path, so a release in this form also works after eglTerminate.
        return e->releaseCurrent();
    }
    if (!e->checkDisplay(dpy)) return EGL_FALSE;
    // The same release with a display named requires that display to be initialised.
    if (none) return e->releaseCurrent();
    // Here at least one surface was given without a context, a pair that EGL calls a mismatch.
    if (context == EGL_NO_CONTEXT) return e->fail(EGL_BAD_MATCH, EGL_FALSE);
    EglContextRecord* c = e->findContext(reinterpret_cast<uintptr_t>(context));
    if (!c) return e->fail(EGL_BAD_CONTEXT, EGL_FALSE);
    EglSurfaceRecord* d = e->findSurface(reinterpret_cast<uintptr_t>(draw));
    EglSurfaceRecord* r = e->findSurface(reinterpret_cast<uintptr_t>(read));
    // Both surfaces are required; a context with no surface, or with only one, is refused before
    // Mesa is asked.
    if (!d || !r) return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    // On failure the adapter's current handles are left as they were.
    if (!eglMakeCurrent(MesaDisplay(), d->real, r->real, c->real))
        return e->fail(MesaError(), EGL_FALSE);
    // The owner and the handles change together, and only after Mesa agreed: ensureBinding()
    // trusts the owner and does not compare handles while it is this adapter.
    e->nowCurrent();
    e->currentContext = c->handle;
    e->currentDraw = d->handle;
    e->currentRead = r->handle;
    e->displayCurrent = true;
    // Comes after the new handles are stored, so that a context or surface destroyed while it was
    // current can now be erased. The pointers c, d and r may be stale from here on.
    e->collect();
    return e->succeed(EGL_TRUE);
}

EGLContext EGLAPIENTRY GetCurrentContext() {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_NO_CONTEXT;
    // With nothing current the stored 0 becomes EGL_NO_CONTEXT. A destroyed context that is still
    // current is answered too.
    return e->succeed(reinterpret_cast<EGLContext>(e->currentContext));
}

EGLSurface EGLAPIENTRY GetCurrentSurface(EGLint readdraw) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_NO_SURFACE;
    // No current surface is a valid answer and leaves EGL_SUCCESS; only an unknown selector is an
    // error.
    if (readdraw == EGL_DRAW) return e->succeed(reinterpret_cast<EGLSurface>(e->currentDraw));
    if (readdraw == EGL_READ) return e->succeed(reinterpret_cast<EGLSurface>(e->currentRead));
    return e->fail(EGL_BAD_PARAMETER, EGL_NO_SURFACE);
}

EGLDisplay EGLAPIENTRY GetCurrentDisplay() {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_NO_DISPLAY;
    // Follows the binding and not the initialised state: after eglTerminate the display is still
    // answered until the context is released.
    return e->succeed(e->displayCurrent ? reinterpret_cast<EGLDisplay>(e->displayHandle())
                                        : EGL_NO_DISPLAY);
}

EGLBoolean EGLAPIENTRY QueryContext(EGLDisplay dpy, EGLContext context, EGLint attribute,
                                    EGLint* value) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    EglContextRecord* c = e->findContext(reinterpret_cast<uintptr_t>(context));
    if (!c) return e->fail(EGL_BAD_CONTEXT, EGL_FALSE);
    if (!value) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    if (!eglQueryContext(MesaDisplay(), c->real, attribute, value))
        return e->fail(MesaError(), EGL_FALSE);
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY WaitGL() {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_FALSE;
    // With no context there is nothing to finish, and the call still succeeds, as EGL has it.
    if (e->currentContext) glFinish();
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY WaitNative(EGLint engine) {
    EglAdapter* e = EglAdapter::Current();
    if (!e) return EGL_FALSE;
    // The engine name is checked, but there is nothing to wait for.
    if (engine != EGL_CORE_NATIVE_ENGINE) return e->fail(EGL_BAD_PARAMETER, EGL_FALSE);
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY SwapBuffers(EGLDisplay dpy, EGLSurface surface) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    // A surface destroyed while still current is not found here, so its swaps end with
    // EGL_BAD_SURFACE.
    EglSurfaceRecord* r = e->findSurface(reinterpret_cast<uintptr_t>(surface));
    if (!r) return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    // Reading the frame back needs the surface bound to the current context.
    if (!e->currentContext || e->currentDraw != r->handle) return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    // Success without a readback, and the listener is not told.
    if (!r->window) return e->succeed(EGL_TRUE);  // a pbuffer shows nowhere
    // An unseen frame drew no pixel: the screen keeps the last picture read back.
    if (!e->framesUnseen())
        ReadFrameIntoScreen(e->screen(), r->readback);
    else
        UnseenFrameSwapped(++e->unseenSwaps);
    // Told of unseen frames as well, and after the readback, so that a listener finds the new
    // picture on the screen.
    e->frames().frameSwapped();
    return e->succeed(EGL_TRUE);
}

EGLBoolean EGLAPIENTRY CopyBuffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType) {
    EglAdapter* e = EglAdapter::Current();
    if (!e || !e->checkDisplay(dpy)) return EGL_FALSE;
    // The surface is checked first so that a bad one gets its own error; a good one still fails,
    // on the pixmap.
    if (!e->findSurface(reinterpret_cast<uintptr_t>(surface)))
        return e->fail(EGL_BAD_SURFACE, EGL_FALSE);
    return e->fail(EGL_BAD_NATIVE_PIXMAP, EGL_FALSE);
}

// Each operation as the table has it: on the event thread only (event_thread.h).
#define VELKAR_GL_ENTRY(ret, name, params, args)
// The names come from the entry list because the operations above go by shorter ones, and a
// template argument needs a named array and not a string literal.
#define VELKAR_EGL_ENTRY(ret, name, params, args) constexpr char kName_##name[] = #name;
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

}  // namespace

const EGLServiceOps& AdapterEGLOps() {
    // Filled by position, so the order must be that of EGLServiceOps. DestroySurface,
    // DestroyContext and SwapBuffers share one function type, and the compiler would not notice if
    // two of them changed places.
    static const EGLServiceOps ops = {
        {EglServiceObjectOps()},
        nullptr,
        ThreadChecked<GetError, kName_eglGetError>::Call,
        ThreadChecked<GetDisplay, kName_eglGetDisplay>::Call,
        ThreadChecked<Initialize, kName_eglInitialize>::Call,
        ThreadChecked<Terminate, kName_eglTerminate>::Call,
        ThreadChecked<QueryString, kName_eglQueryString>::Call,
        ThreadChecked<GetProcAddress, kName_eglGetProcAddress>::Call,
        ThreadChecked<GetConfigs, kName_eglGetConfigs>::Call,
        ThreadChecked<ChooseConfig, kName_eglChooseConfig>::Call,
        ThreadChecked<GetConfigAttrib, kName_eglGetConfigAttrib>::Call,
        ThreadChecked<CreateWindowSurface, kName_eglCreateWindowSurface>::Call,
        ThreadChecked<CreatePixmapSurface, kName_eglCreatePixmapSurface>::Call,
        ThreadChecked<CreatePbufferSurface, kName_eglCreatePbufferSurface>::Call,
        ThreadChecked<DestroySurface, kName_eglDestroySurface>::Call,
        ThreadChecked<QuerySurface, kName_eglQuerySurface>::Call,
        ThreadChecked<CreateContext, kName_eglCreateContext>::Call,
        ThreadChecked<DestroyContext, kName_eglDestroyContext>::Call,
        ThreadChecked<MakeCurrent, kName_eglMakeCurrent>::Call,
        ThreadChecked<GetCurrentContext, kName_eglGetCurrentContext>::Call,
        ThreadChecked<GetCurrentSurface, kName_eglGetCurrentSurface>::Call,
        ThreadChecked<GetCurrentDisplay, kName_eglGetCurrentDisplay>::Call,
        ThreadChecked<QueryContext, kName_eglQueryContext>::Call,
        ThreadChecked<WaitGL, kName_eglWaitGL>::Call,
        ThreadChecked<WaitNative, kName_eglWaitNative>::Call,
        ThreadChecked<SwapBuffers, kName_eglSwapBuffers>::Call,
        ThreadChecked<CopyBuffers, kName_eglCopyBuffers>::Call,
    };
    return ops;
}

}  // namespace host
