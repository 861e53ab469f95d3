// egl_service.cpp - host side: the EGL adapter over Mesa's surfaceless EGL.
//
// Every operation finds its session as the current one (the EGL operations take no object),
// checks the host handles it was given, and only then calls Mesa with Mesa's own handles. The
// error of the last call is kept per session; eglGetError answers it and resets it to
// EGL_SUCCESS, as EGL does.
#include "host/egl_service.h"

#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include "host/gl_service.h"
#include "host/gl_trace.h"
#include "host/host_object.h"
#include "host/session_impl.h"

namespace host {

namespace {

// ---------------------------------------------------------------------------------------------
// The Mesa connection: one surfaceless display for the process, shared by the sessions that
// have initialised their display, kept until the process ends.

struct MesaConnection {
    int users = 0;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<EGLConfig> configs;  // OpenGL ES 1.x and pbuffer capable, in Mesa's order
};

MesaConnection& Mesa() {
    static MesaConnection connection;
    return connection;
}

// The session whose binding Mesa has current on this thread; null: nothing is current.
thread_local Session::Impl* tRealOwner = nullptr;

EGLint ConfigAttrib(EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(Mesa().display, config, attribute, &value);
    return value;
}

// How well a config suits a screen: exact colour sizes for the depth, a depth buffer, no
// stencil or multisampling to pay for. Lower is better; -1 for unusable (no depth buffer).
int ConfigCost(EGLConfig config, int depth) {
    EGLint r = ConfigAttrib(config, EGL_RED_SIZE), g = ConfigAttrib(config, EGL_GREEN_SIZE),
           b = ConfigAttrib(config, EGL_BLUE_SIZE), a = ConfigAttrib(config, EGL_ALPHA_SIZE),
           z = ConfigAttrib(config, EGL_DEPTH_SIZE), st = ConfigAttrib(config, EGL_STENCIL_SIZE),
           ms = ConfigAttrib(config, EGL_SAMPLES);
    if (z <= 0) return -1;
    bool exact = depth == 16 ? (r == 5 && g == 6 && b == 5) : (r == 8 && g == 8 && b == 8);
    int cost = exact ? 0 : 1000;
    cost += a ? 100 : 0;
    cost += st ? 10 : 0;
    cost += ms ? 50 : 0;
    cost += (depth == 16 ? (z != 16) : (z != 24)) ? 1 : 0;
    return cost;
}

std::vector<EGLConfig> SessionConfigs(int depth) {
    std::vector<EGLConfig> list = Mesa().configs;
    EGLConfig best = PreferredMesaConfig(depth);
    auto it = std::find(list.begin(), list.end(), best);
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
    return list;
}

// ---------------------------------------------------------------------------------------------
// Handles: the session serial in the upper half, the kind and a counter in the lower, so that a
// handle of another session or another kind is told apart at once.

enum HandleKind : uintptr_t { KindDisplay = 1, KindConfig = 2, KindSurface = 3, KindContext = 4 };

uintptr_t MakeHandle(const Session::Impl& s, HandleKind kind, uintptr_t n) {
    return (static_cast<uintptr_t>(s.serial) << 32) | (kind << 28) | (n & 0x0FFFFFFF);
}

EglState* State() {
    Session::Impl* s = CurrentSession();
    return s ? &s->egl : nullptr;
}

template <typename T>
T Fail(EglState& e, EGLint error, T result) {
    e.error = error;
    return result;
}

template <typename T>
T Succeed(EglState& e, T result) {
    e.error = EGL_SUCCESS;
    return result;
}

// After a Mesa call that failed: its error, or a generic one if it gave none.
EGLint MesaError() {
    EGLint e = eglGetError();
    return e == EGL_SUCCESS ? EGL_BAD_ALLOC : e;
}

// The session's one display handle, made on first use.
uintptr_t DisplayHandle(Session::Impl& s) {
    if (!s.egl.displayHandle) s.egl.displayHandle = MakeHandle(s, KindDisplay, 1);
    return s.egl.displayHandle;
}

bool CheckDisplay(Session::Impl& s, EGLDisplay dpy, bool needInitialized = true) {
    if (dpy == EGL_NO_DISPLAY || reinterpret_cast<uintptr_t>(dpy) != DisplayHandle(s)) {
        s.egl.error = EGL_BAD_DISPLAY;
        return false;
    }
    if (needInitialized && !s.egl.initialized) {
        s.egl.error = EGL_NOT_INITIALIZED;
        return false;
    }
    return true;
}

// The Mesa config of a host config handle, or null (EGL_BAD_CONFIG set).
EGLConfig RealConfig(Session::Impl& s, EGLConfig config) {
    auto h = reinterpret_cast<uintptr_t>(config);
    uintptr_t index = (h & 0x0FFFFFFF) - 1;
    if (h != MakeHandle(s, KindConfig, index + 1) || index >= s.egl.configs.size()) {
        s.egl.error = EGL_BAD_CONFIG;
        return nullptr;
    }
    return s.egl.configs[index];
}

EGLConfig HostConfig(Session::Impl& s, EGLConfig real) {
    auto it = std::find(s.egl.configs.begin(), s.egl.configs.end(), real);
    if (it == s.egl.configs.end()) return nullptr;
    return reinterpret_cast<EGLConfig>(
        MakeHandle(s, KindConfig, static_cast<uintptr_t>(it - s.egl.configs.begin()) + 1));
}

EglSurfaceRecord* FindSurface(Session::Impl& s, uintptr_t handle) {
    for (auto& r : s.egl.surfaces)
        if (r.handle == handle && !r.deleted) return &r;
    return nullptr;
}

EglContextRecord* FindContext(Session::Impl& s, uintptr_t handle) {
    for (auto& r : s.egl.contexts)
        if (r.handle == handle && !r.deleted) return &r;
    return nullptr;
}

// Records that the module destroyed and that are no longer current are gone for good.
void Collect(Session::Impl& s) {
    EglState& e = s.egl;
    e.surfaces.erase(std::remove_if(e.surfaces.begin(), e.surfaces.end(),
                                    [&](const EglSurfaceRecord& r) {
                                        return r.deleted && r.handle != e.currentDraw &&
                                               r.handle != e.currentRead;
                                    }),
                     e.surfaces.end());
    e.contexts.erase(std::remove_if(e.contexts.begin(), e.contexts.end(),
                                    [&](const EglContextRecord& r) {
                                        return r.deleted && r.handle != e.currentContext;
                                    }),
                     e.contexts.end());
}

void DestroySurfaceRecord(Session::Impl& s, EglSurfaceRecord& r) {
    // Mesa defers the destruction of a surface that is still current, as EGL requires.
    eglDestroySurface(Mesa().display, r.real);
    r.deleted = true;
    s.ledger.removeObject(r.ledgerId);
}

void DestroyContextRecord(Session::Impl& s, EglContextRecord& r) {
    eglDestroyContext(Mesa().display, r.real);
    r.deleted = true;
    s.ledger.removeObject(r.ledgerId);
}

// Release whatever Mesa has current on this thread.
void ReleaseReal() {
    if (Mesa().display != EGL_NO_DISPLAY)
        eglMakeCurrent(Mesa().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tRealOwner = nullptr;
}

// The module's binding is released: by eglMakeCurrent with no context (any display or none).
EGLBoolean ReleaseCurrent(Session::Impl& s) {
    EglState& e = s.egl;
    if (e.currentContext && tRealOwner == &s) ReleaseReal();
    e.currentContext = e.currentDraw = e.currentRead = 0;
    e.displayCurrent = false;
    Collect(s);
    return Succeed(e, EGL_TRUE);
}

// Whether the current context reads its colour buffer back as RGB565 words (a 5-6-5 surface):
// then the frame goes to a 16-bit screen with no conversion.
bool ReadsRGB565() {
    GLint format = 0, type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &type);
    return format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5;
}

// Copies RGB565 rows read from GL (bottom-up) into the 16-bit screen bitmap (top-down).
void CopyRowsToScreen(const uint8_t* rows, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    size_t bytes = static_cast<size_t>(w) * 2;
    auto* out = static_cast<uint8_t*>(screen.data());
    for (int y = 0; y < h; ++y)
        std::memcpy(out + static_cast<size_t>(y) * bytes,
                    rows + static_cast<size_t>(h - 1 - y) * stride, bytes);
}

// Whether GL can read the colour buffer as B, G, R, A bytes (GL_EXT_read_format_bgra). Mesa
// offers the same extensions to every context of the process, so the answer is kept.
bool ReadsBGRA() {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return false;  // the bytes would be ARGB
    static int known = -1;
    if (known < 0) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!extensions) return false;
        known = std::strstr(extensions, "GL_EXT_read_format_bgra") != nullptr;
    }
    return known == 1;
}

// Copies BGRA rows read from GL (bottom-up) into the 32-bit screen bitmap (top-down) as
// 0x00RRGGBB words, two pixels at a time in one pass.
void CopyWordsToScreen(const uint8_t* rows, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    auto* out = static_cast<uint8_t*>(screen.data());
    size_t bytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rows + static_cast<size_t>(h - 1 - y) * stride;
        uint8_t* row = out + static_cast<size_t>(y) * bytes;
        size_t x = 0;
        for (; x + 8 <= bytes; x += 8) {
            uint64_t two;
            std::memcpy(&two, in + x, 8);
            two &= 0x00FFFFFF00FFFFFFull;
            std::memcpy(row + x, &two, 8);
        }
        if (x < bytes) {
            uint32_t one;
            std::memcpy(&one, in + x, 4);
            one &= 0x00FFFFFFu;
            std::memcpy(row + x, &one, 4);
        }
    }
}

// Turns the BGRA rows GL read into the 32-bit screen bitmap (bottom-up) top-down in place, as
// 0x00RRGGBB words: one pass over each pair of rows, the middle row of an odd height alone.
void TurnWordsInPlace(Screen& screen) {
    int w = screen.width(), h = screen.height();
    auto* base = static_cast<uint8_t*>(screen.data());
    size_t bytes = static_cast<size_t>(w) * 4;
    constexpr uint64_t kNoAlpha = 0x00FFFFFF00FFFFFFull;
    for (int y = 0; y < h - 1 - y; ++y) {
        uint8_t* top = base + static_cast<size_t>(y) * bytes;
        uint8_t* bottom = base + static_cast<size_t>(h - 1 - y) * bytes;
        size_t x = 0;
        for (; x + 8 <= bytes; x += 8) {
            uint64_t t, b;
            std::memcpy(&t, top + x, 8);
            std::memcpy(&b, bottom + x, 8);
            t &= kNoAlpha;
            b &= kNoAlpha;
            std::memcpy(top + x, &b, 8);
            std::memcpy(bottom + x, &t, 8);
        }
        if (x < bytes) {
            uint32_t t, b;
            std::memcpy(&t, top + x, 4);
            std::memcpy(&b, bottom + x, 4);
            t &= 0x00FFFFFFu;
            b &= 0x00FFFFFFu;
            std::memcpy(top + x, &b, 4);
            std::memcpy(bottom + x, &t, 4);
        }
    }
    if (h % 2) {
        auto* middle = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(h / 2) * bytes);
        for (int x = 0; x < w; ++x) middle[x] &= 0x00FFFFFFu;
    }
}

// Converts the RGBA rows read from GL (bottom-up) into the screen bitmap (top-down).
void CopyToScreen(const uint8_t* rgba, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    if (screen.depth() == 16) {
        auto* out = static_cast<uint16_t*>(screen.data());
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgba + static_cast<size_t>(h - 1 - y) * stride;
            uint16_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = static_cast<uint16_t>(((in[0] >> 3) << 11) | ((in[1] >> 2) << 5) |
                                               (in[2] >> 3));
        }
    } else {
        auto* out = static_cast<uint32_t*>(screen.data());
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgba + static_cast<size_t>(h - 1 - y) * stride;
            uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The operations, in the order of the service's table.

EGLint EGLAPIENTRY GetError() {
    EglState* e = State();
    if (!e) return EGL_NOT_INITIALIZED;
    EGLint error = e->error;
    e->error = EGL_SUCCESS;
    return error;
}

EGLDisplay EGLAPIENTRY GetDisplay(EGLNativeDisplayType native) {
    Session::Impl* s = CurrentSession();
    if (!s) return EGL_NO_DISPLAY;
    // The handset has one screen: the default display and every display object name it. Any
    // other pointer is not looked at, only compared. No error is raised for an unknown one.
    if (native != EGL_DEFAULT_DISPLAY && !IsLiveDisplay(*s, native)) return EGL_NO_DISPLAY;
    return Succeed(s->egl, reinterpret_cast<EGLDisplay>(DisplayHandle(*s)));
}

EGLBoolean EGLAPIENTRY Initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
    Session::Impl* s = CurrentSession();
    if (!s) return EGL_FALSE;
    if (!CheckDisplay(*s, dpy, false)) return EGL_FALSE;
    EglState& e = s->egl;
    if (!e.mesaHeld) {
        EGLDisplay real;
        std::string error;
        if (!AcquireMesaDisplay(&real, &error)) {
            s->note(error);
            return Fail(e, EGL_NOT_INITIALIZED, EGL_FALSE);
        }
        e.mesaHeld = true;
        e.configs = SessionConfigs(s->screenBitmap.depth());
    }
    if (!e.initialized) {
        e.initialized = true;
        e.displayRefs = 1;
        e.displayLedgerId = s->ledger.addObject(0, "EGL display (initialised)", &e.displayRefs);
    }
    if (major) *major = 1;
    if (minor) *minor = 4;
    return Succeed(e, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY Terminate(EGLDisplay dpy) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy, false)) return EGL_FALSE;
    EglState& e = s->egl;
    if (e.initialized) {
        // Everything made on the display goes; what is current stays usable until released.
        for (auto& r : e.surfaces)
            if (!r.deleted) DestroySurfaceRecord(*s, r);
        for (auto& r : e.contexts)
            if (!r.deleted) DestroyContextRecord(*s, r);
        e.initialized = false;
        e.displayRefs = 0;
        s->ledger.removeObject(e.displayLedgerId);
        Collect(*s);
    }
    return Succeed(e, EGL_TRUE);
}

const char* EGLAPIENTRY QueryString(EGLDisplay dpy, EGLint name) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return nullptr;
    switch (name) {
    case EGL_VENDOR:
        return Succeed(s->egl, "velkar host (Mesa, surfaceless)");
    case EGL_VERSION:
        return Succeed(s->egl, "1.4 velkar");
    case EGL_EXTENSIONS:
        return Succeed(s->egl, "");
    case EGL_CLIENT_APIS:
        return Succeed(s->egl, "OpenGL_ES");
    default:
        return Fail(s->egl, EGL_BAD_PARAMETER, static_cast<const char*>(nullptr));
    }
}

__eglMustCastToProperFunctionPointerType EGLAPIENTRY GetProcAddress(const char* name) {
    EglState* e = State();
    if (!e) return nullptr;
    e->error = EGL_SUCCESS;
    if (!name) return nullptr;
    // The GL entry points only: EGL extensions would hand out Mesa's handles.
    const GLServiceOps& gl = MesaGLOps();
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
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    if (!count) return Fail(s->egl, EGL_BAD_PARAMETER, EGL_FALSE);
    EGLint total = static_cast<EGLint>(s->egl.configs.size());
    if (!configs) {
        *count = total;
        return Succeed(s->egl, EGL_TRUE);
    }
    EGLint n = std::max(0, std::min(size, total));
    for (EGLint i = 0; i < n; ++i)
        configs[i] =
            reinterpret_cast<EGLConfig>(MakeHandle(*s, KindConfig, static_cast<uintptr_t>(i) + 1));
    *count = n;
    return Succeed(s->egl, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY ChooseConfig(EGLDisplay dpy, const EGLint* attribs, EGLConfig* configs,
                                    EGLint size, EGLint* count) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    if (!count) return Fail(s->egl, EGL_BAD_PARAMETER, EGL_FALSE);
    // Window surfaces are pbuffers underneath: ask Mesa for pbuffer configs instead.
    constexpr int kMaxPairs = 64;
    EGLint real[kMaxPairs * 2 + 1];
    int n = 0;
    bool impossible = false;
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2) {
        if (n >= kMaxPairs * 2) return Fail(s->egl, EGL_BAD_ATTRIBUTE, EGL_FALSE);
        EGLint value = a[1];
        if (a[0] == EGL_SURFACE_TYPE && value != EGL_DONT_CARE) {
            if (value & EGL_PIXMAP_BIT) impossible = true;  // no pixmaps on the handset
            if (value & EGL_WINDOW_BIT) value = (value & ~EGL_WINDOW_BIT) | EGL_PBUFFER_BIT;
        }
        real[n++] = a[0];
        real[n++] = value;
    }
    real[n] = EGL_NONE;
    std::vector<EGLConfig> found(Mesa().configs.size() + 1);
    EGLint got = 0;
    if (!eglChooseConfig(Mesa().display, real, found.data(), static_cast<EGLint>(found.size()),
                         &got))
        return Fail(s->egl, MesaError(), EGL_FALSE);
    EGLint out = 0;
    if (!impossible) {
        for (EGLint i = 0; i < got; ++i) {
            EGLConfig mine = HostConfig(*s, found[static_cast<size_t>(i)]);
            if (!mine) continue;
            if (configs && out < size) configs[out] = mine;
            if (!configs || out < size) ++out;
        }
    }
    *count = out;
    return Succeed(s->egl, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY GetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute,
                                       EGLint* value) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EGLConfig real = RealConfig(*s, config);
    if (!real) return EGL_FALSE;
    if (!value) return Fail(s->egl, EGL_BAD_PARAMETER, EGL_FALSE);
    if (!eglGetConfigAttrib(Mesa().display, real, attribute, value))
        return Fail(s->egl, MesaError(), EGL_FALSE);
    if (attribute == EGL_SURFACE_TYPE) *value |= EGL_WINDOW_BIT;
    return Succeed(s->egl, EGL_TRUE);
}

// EGL surfaces and contexts are held once, by the module, until it destroys them.
uint32_t AddRecord(Session::Impl& s, const char* what) {
    static const uint32_t kHeldOnce = 1;
    return s.ledger.addObject(0, what, &kHeldOnce);
}

EGLSurface EGLAPIENTRY CreateWindowSurface(EGLDisplay dpy, EGLConfig config,
                                           EGLNativeWindowType win, const EGLint* attribs) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_NO_SURFACE;
    EGLConfig real = RealConfig(*s, config);
    if (!real) return EGL_NO_SURFACE;
    if (!IsLiveNativeWindow(*s, win)) return Fail(s->egl, EGL_BAD_NATIVE_WINDOW, EGL_NO_SURFACE);
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2)
        if (a[0] != EGL_RENDER_BUFFER) return Fail(s->egl, EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE);
    // One window surface per window at a time, as EGL has it.
    for (const auto& r : s->egl.surfaces)
        if (r.window && !r.deleted) return Fail(s->egl, EGL_BAD_ALLOC, EGL_NO_SURFACE);
    const Screen& screen = s->screenBitmap;
    const EGLint size[] = {EGL_WIDTH, screen.width(), EGL_HEIGHT, screen.height(), EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(Mesa().display, real, size);
    if (surface == EGL_NO_SURFACE) return Fail(s->egl, MesaError(), EGL_NO_SURFACE);
    EglSurfaceRecord r;
    r.handle = MakeHandle(*s, KindSurface, s->egl.nextHandle++);
    r.real = surface;
    r.window = true;
    // Rows of GL_RGBA, padded for any pack alignment up to 8.
    size_t stride = (static_cast<size_t>(screen.width()) * 4 + 7) / 8 * 8;
    r.readback.assign(stride * static_cast<size_t>(screen.height()), 0);
    s->egl.surfaces.push_back(std::move(r));
    EglSurfaceRecord& kept = s->egl.surfaces.back();
    kept.ledgerId = AddRecord(*s, "EGL window surface");
    return Succeed(s->egl, reinterpret_cast<EGLSurface>(kept.handle));
}

EGLSurface EGLAPIENTRY CreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType,
                                           const EGLint*) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy) || !RealConfig(*s, config)) return EGL_NO_SURFACE;
    return Fail(s->egl, EGL_BAD_NATIVE_PIXMAP, EGL_NO_SURFACE);  // the handset has no pixmaps
}

EGLSurface EGLAPIENTRY CreatePbufferSurface(EGLDisplay dpy, EGLConfig config,
                                            const EGLint* attribs) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_NO_SURFACE;
    EGLConfig real = RealConfig(*s, config);
    if (!real) return EGL_NO_SURFACE;
    EGLSurface surface = eglCreatePbufferSurface(Mesa().display, real, attribs);
    if (surface == EGL_NO_SURFACE) return Fail(s->egl, MesaError(), EGL_NO_SURFACE);
    EglSurfaceRecord r;
    r.handle = MakeHandle(*s, KindSurface, s->egl.nextHandle++);
    r.real = surface;
    s->egl.surfaces.push_back(std::move(r));
    EglSurfaceRecord& kept = s->egl.surfaces.back();
    kept.ledgerId = AddRecord(*s, "EGL pbuffer surface");
    return Succeed(s->egl, reinterpret_cast<EGLSurface>(kept.handle));
}

EGLBoolean EGLAPIENTRY DestroySurface(EGLDisplay dpy, EGLSurface surface) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EglSurfaceRecord* r = FindSurface(*s, reinterpret_cast<uintptr_t>(surface));
    if (!r) return Fail(s->egl, EGL_BAD_SURFACE, EGL_FALSE);
    DestroySurfaceRecord(*s, *r);
    Collect(*s);
    return Succeed(s->egl, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY QuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute,
                                    EGLint* value) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EglSurfaceRecord* r = FindSurface(*s, reinterpret_cast<uintptr_t>(surface));
    if (!r) return Fail(s->egl, EGL_BAD_SURFACE, EGL_FALSE);
    if (!value) return Fail(s->egl, EGL_BAD_PARAMETER, EGL_FALSE);
    if (!eglQuerySurface(Mesa().display, r->real, attribute, value))
        return Fail(s->egl, MesaError(), EGL_FALSE);
    return Succeed(s->egl, EGL_TRUE);
}

EGLContext EGLAPIENTRY CreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share,
                                     const EGLint* attribs) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_NO_CONTEXT;
    EGLConfig real = RealConfig(*s, config);
    if (!real) return EGL_NO_CONTEXT;
    EGLContext realShare = EGL_NO_CONTEXT;
    if (share != EGL_NO_CONTEXT) {
        EglContextRecord* shared = FindContext(*s, reinterpret_cast<uintptr_t>(share));
        if (!shared) return Fail(s->egl, EGL_BAD_CONTEXT, EGL_NO_CONTEXT);
        realShare = shared->real;
    }
    for (const EGLint* a = attribs; a && a[0] != EGL_NONE; a += 2) {
        if (a[0] != EGL_CONTEXT_CLIENT_VERSION)
            return Fail(s->egl, EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT);
        if (a[1] != 1) return Fail(s->egl, EGL_BAD_MATCH, EGL_NO_CONTEXT);  // ES 1.x only
    }
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext context = eglCreateContext(Mesa().display, real, realShare, version);
    if (context == EGL_NO_CONTEXT) return Fail(s->egl, MesaError(), EGL_NO_CONTEXT);
    EglContextRecord r;
    r.handle = MakeHandle(*s, KindContext, s->egl.nextHandle++);
    r.real = context;
    s->egl.contexts.push_back(r);
    EglContextRecord& kept = s->egl.contexts.back();
    kept.ledgerId = AddRecord(*s, "EGL context");
    return Succeed(s->egl, reinterpret_cast<EGLContext>(kept.handle));
}

EGLBoolean EGLAPIENTRY DestroyContext(EGLDisplay dpy, EGLContext context) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EglContextRecord* r = FindContext(*s, reinterpret_cast<uintptr_t>(context));
    if (!r) return Fail(s->egl, EGL_BAD_CONTEXT, EGL_FALSE);
    DestroyContextRecord(*s, *r);
    Collect(*s);
    return Succeed(s->egl, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY MakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read,
                                   EGLContext context) {
    Session::Impl* s = CurrentSession();
    if (!s) return EGL_FALSE;
    EglState& e = s->egl;
    bool none = draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE && context == EGL_NO_CONTEXT;
    // The applets release their context with no display at all; Mesa refuses that form, so it
    // becomes a release on the real display.
    if (dpy == EGL_NO_DISPLAY) {
        if (!none) return Fail(e, EGL_BAD_DISPLAY, EGL_FALSE);
        return ReleaseCurrent(*s);
    }
    if (!CheckDisplay(*s, dpy)) return EGL_FALSE;
    if (none) return ReleaseCurrent(*s);
    if (context == EGL_NO_CONTEXT) return Fail(e, EGL_BAD_MATCH, EGL_FALSE);
    EglContextRecord* c = FindContext(*s, reinterpret_cast<uintptr_t>(context));
    if (!c) return Fail(e, EGL_BAD_CONTEXT, EGL_FALSE);
    EglSurfaceRecord* d = FindSurface(*s, reinterpret_cast<uintptr_t>(draw));
    EglSurfaceRecord* r = FindSurface(*s, reinterpret_cast<uintptr_t>(read));
    if (!d || !r) return Fail(e, EGL_BAD_SURFACE, EGL_FALSE);
    if (!eglMakeCurrent(Mesa().display, d->real, r->real, c->real))
        return Fail(e, MesaError(), EGL_FALSE);
    tRealOwner = s;
    e.currentContext = c->handle;
    e.currentDraw = d->handle;
    e.currentRead = r->handle;
    e.displayCurrent = true;
    Collect(*s);
    return Succeed(e, EGL_TRUE);
}

EGLContext EGLAPIENTRY GetCurrentContext() {
    EglState* e = State();
    if (!e) return EGL_NO_CONTEXT;
    return Succeed(*e, reinterpret_cast<EGLContext>(e->currentContext));
}

EGLSurface EGLAPIENTRY GetCurrentSurface(EGLint readdraw) {
    EglState* e = State();
    if (!e) return EGL_NO_SURFACE;
    if (readdraw == EGL_DRAW) return Succeed(*e, reinterpret_cast<EGLSurface>(e->currentDraw));
    if (readdraw == EGL_READ) return Succeed(*e, reinterpret_cast<EGLSurface>(e->currentRead));
    return Fail(*e, EGL_BAD_PARAMETER, EGL_NO_SURFACE);
}

EGLDisplay EGLAPIENTRY GetCurrentDisplay() {
    EglState* e = State();
    if (!e) return EGL_NO_DISPLAY;
    return Succeed(
        *e, e->displayCurrent ? reinterpret_cast<EGLDisplay>(e->displayHandle) : EGL_NO_DISPLAY);
}

EGLBoolean EGLAPIENTRY QueryContext(EGLDisplay dpy, EGLContext context, EGLint attribute,
                                    EGLint* value) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EglContextRecord* c = FindContext(*s, reinterpret_cast<uintptr_t>(context));
    if (!c) return Fail(s->egl, EGL_BAD_CONTEXT, EGL_FALSE);
    if (!value) return Fail(s->egl, EGL_BAD_PARAMETER, EGL_FALSE);
    if (!eglQueryContext(Mesa().display, c->real, attribute, value))
        return Fail(s->egl, MesaError(), EGL_FALSE);
    return Succeed(s->egl, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY WaitGL() {
    EglState* e = State();
    if (!e) return EGL_FALSE;
    if (e->currentContext) glFinish();
    return Succeed(*e, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY WaitNative(EGLint engine) {
    EglState* e = State();
    if (!e) return EGL_FALSE;
    if (engine != EGL_CORE_NATIVE_ENGINE) return Fail(*e, EGL_BAD_PARAMETER, EGL_FALSE);
    return Succeed(*e, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY SwapBuffers(EGLDisplay dpy, EGLSurface surface) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    EglState& e = s->egl;
    EglSurfaceRecord* r = FindSurface(*s, reinterpret_cast<uintptr_t>(surface));
    if (!r) return Fail(e, EGL_BAD_SURFACE, EGL_FALSE);
    // Reading the frame back needs the surface bound to the current context.
    if (!e.currentContext || e.currentDraw != r->handle) return Fail(e, EGL_BAD_SURFACE, EGL_FALSE);
    if (!r->window) return Succeed(e, EGL_TRUE);  // a pbuffer shows nowhere
    Screen& screen = s->screenBitmap;
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    if (alignment < 1 || alignment > 8) alignment = 4;
    size_t a = static_cast<size_t>(alignment);
    if (screen.depth() == 16 && ReadsRGB565()) {
        // The surface's own format: Mesa copies, and the rows only need turning top-down.
        size_t stride = (static_cast<size_t>(screen.width()) * 2 + a - 1) / a * a;
        glReadPixels(0, 0, screen.width(), screen.height(), GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     r->readback.data());
        CopyRowsToScreen(r->readback.data(), stride, screen);
    } else if (screen.depth() == 32 && ReadsBGRA()) {
        // B, G, R, A bytes are the screen's 0x00RRGGBB words once the alpha byte is cleared.
        size_t bytes = static_cast<size_t>(screen.width()) * 4;
        size_t stride = (bytes + a - 1) / a * a;
        if (stride == bytes) {
            // Straight into the screen, then the rows turned round in place.
            glReadPixels(0, 0, screen.width(), screen.height(), GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         screen.data());
            TurnWordsInPlace(screen);
        } else {
            glReadPixels(0, 0, screen.width(), screen.height(), GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         r->readback.data());
            CopyWordsToScreen(r->readback.data(), stride, screen);
        }
    } else {
        size_t stride = (static_cast<size_t>(screen.width()) * 4 + a - 1) / a * a;
        glReadPixels(0, 0, screen.width(), screen.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     r->readback.data());
        CopyToScreen(r->readback.data(), stride, screen);
    }
    s->frameSwapped();
    return Succeed(e, EGL_TRUE);
}

EGLBoolean EGLAPIENTRY CopyBuffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType) {
    Session::Impl* s = CurrentSession();
    if (!s || !CheckDisplay(*s, dpy)) return EGL_FALSE;
    if (!FindSurface(*s, reinterpret_cast<uintptr_t>(surface)))
        return Fail(s->egl, EGL_BAD_SURFACE, EGL_FALSE);
    return Fail(s->egl, EGL_BAD_NATIVE_PIXMAP, EGL_FALSE);
}

struct HostEGLService {
    EGLService iface;
    ObjectCore core;
    Session::Impl* session;
    static void Destroy(HostEGLService* e) {
        e->session->ledger.removeObject(e->core.ledgerId);
        delete e;
    }
};

}  // namespace

const EGLServiceOps& AdapterEGLOps() {
    static const EGLServiceOps ops = {
        {AddRefOf<HostEGLService>, ReleaseOf<HostEGLService>},
        nullptr,
        GetError,
        GetDisplay,
        Initialize,
        Terminate,
        QueryString,
        GetProcAddress,
        GetConfigs,
        ChooseConfig,
        GetConfigAttrib,
        CreateWindowSurface,
        CreatePixmapSurface,
        CreatePbufferSurface,
        DestroySurface,
        QuerySurface,
        CreateContext,
        DestroyContext,
        MakeCurrent,
        GetCurrentContext,
        GetCurrentSurface,
        GetCurrentDisplay,
        QueryContext,
        WaitGL,
        WaitNative,
        SwapBuffers,
        CopyBuffers,
    };
    return ops;
}

int CreateEGLService(Session::Impl& s, void** out) {
    const EGLServiceOps* ops = s.glTrace.on() ? &TracingEGLOps() : &AdapterEGLOps();
    auto* e = new HostEGLService{{ops}, {}, &s};
    EnterObject(s.ledger, e, ClsEGLService, "EGL service");
    DisplayHandle(s);
    *out = e;
    return StatusSuccess;
}

void EnsureEglBinding(Session::Impl& s) {
    if (tRealOwner == &s) return;
    const EglState& e = s.egl;
    if (e.currentContext) {
        const EglContextRecord* c = nullptr;
        const EglSurfaceRecord *d = nullptr, *r = nullptr;
        for (const auto& x : e.contexts)
            if (x.handle == e.currentContext) c = &x;
        for (const auto& x : e.surfaces) {
            if (x.handle == e.currentDraw) d = &x;
            if (x.handle == e.currentRead) r = &x;
        }
        if (c && d && r && eglMakeCurrent(Mesa().display, d->real, r->real, c->real)) {
            tRealOwner = &s;
            return;
        }
    }
    if (tRealOwner) ReleaseReal();
}

void ShutdownEglState(Session::Impl& s) {
    EglState& e = s.egl;
    if (tRealOwner == &s) ReleaseReal();
    if (e.mesaHeld) {
        for (auto& r : e.surfaces)
            if (!r.deleted) eglDestroySurface(Mesa().display, r.real);
        for (auto& r : e.contexts)
            if (!r.deleted) eglDestroyContext(Mesa().display, r.real);
    }
    e.surfaces.clear();
    e.contexts.clear();
    e.currentContext = e.currentDraw = e.currentRead = 0;
    e.initialized = false;
    if (e.mesaHeld) {
        e.mesaHeld = false;
        ReleaseMesaDisplay();
    }
}

bool AcquireMesaDisplay(EGLDisplay* display, std::string* error) {
    MesaConnection& m = Mesa();
    if (m.display == EGL_NO_DISPLAY) {
        // llvmpipe on the calling thread: for handset-sized screens its rasteriser threads cost
        // more in hand-overs than they save, and one thread keeps CI's two cores free. A value
        // the user set is kept.
        setenv("LP_NUM_THREADS", "0", 0);
        EGLDisplay d =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
            if (error)
                *error =
                    "velkar: Mesa's surfaceless EGL is not available; install libegl-mesa0 and "
                    "libgl1-mesa-dri";
            return false;
        }
        EGLint total = 0;
        eglGetConfigs(d, nullptr, 0, &total);
        std::vector<EGLConfig> all(static_cast<size_t>(std::max(total, 0)));
        eglGetConfigs(d, all.data(), total, &total);
        m.display = d;
        m.configs.clear();
        for (EGLint i = 0; i < total; ++i) {
            EGLConfig c = all[static_cast<size_t>(i)];
            if ((ConfigAttrib(c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES_BIT) &&
                (ConfigAttrib(c, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT))
                m.configs.push_back(c);
        }
        if (m.configs.empty() || !PreferredMesaConfig(16)) {
            eglTerminate(d);
            m.display = EGL_NO_DISPLAY;
            m.configs.clear();
            if (error) *error = "velkar: Mesa offers no OpenGL ES 1.x config with a depth buffer";
            return false;
        }
    }
    ++m.users;
    *display = m.display;
    return true;
}

// The display stays initialised for the rest of the process once made: Mesa gives some of its
// memory back only at exit (each terminate and initialise would lose a little, and cost a new
// llvmpipe start-up), and what the sessions made on it is destroyed as each one ends.
void ReleaseMesaDisplay() {
    MesaConnection& m = Mesa();
    if (m.users == 0 || --m.users > 0) return;
    eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tRealOwner = nullptr;
}

EGLConfig PreferredMesaConfig(int depth) {
    EGLConfig best = nullptr;
    int bestCost = -1;
    for (EGLConfig c : Mesa().configs) {
        int cost = ConfigCost(c, depth);
        if (cost < 0) continue;
        if (bestCost < 0 || cost < bestCost) {
            best = c;
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace host
