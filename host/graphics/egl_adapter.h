// egl_adapter.h - host side: one session's EGL, adapted onto Mesa's: its handle table and binding.
//
// The handles a module gets (display, configs, surfaces, contexts) are the adapter's own and
// are checked on every call (egl_operations.cpp), so a stale or unknown handle gets the proper
// EGL error instead of reaching Mesa. A window surface is a Mesa pbuffer of the screen's size;
// eglSwapBuffers reads it back into the screen bitmap (frame_readback.h), unless the frame is
// an unseen one, and tells the SwapListener. The EGL operations take no object: they reach the
// adapter current for the call.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/gl_context_state.h"
#include "host/graphics/gl_limits.h"
#include "host/graphics/gl_names.h"
#include "host/platform/current_call.h"
#include "host/platform/display.h"
#include "host/platform/ledger.h"
#include "host/platform/screen.h"

namespace host {

// Told of every frame a window surface swaps onto the screen.
class SwapListener {
  public:
    virtual ~SwapListener() = default;
    virtual void frameSwapped() = 0;
};

struct EglSurfaceRecord {
    uintptr_t handle = 0;
    EGLSurface real = EGL_NO_SURFACE;
    bool window = false;   // a window surface: swaps land on the screen
    bool deleted = false;  // destroyed by the module, still current until released
    uint32_t ledgerId = 0;
    std::vector<uint8_t> readback;  // window surfaces: one frame of RGBA, allocated once
};

struct EglContextRecord {
    uintptr_t handle = 0;
    EGLContext real = EGL_NO_CONTEXT;
    bool deleted = false;
    uint32_t ledgerId = 0;
    GlContextState gl;  // what the GL guard follows of it
};

enum class EglHandleKind : uintptr_t { Display = 1, Config = 2, Surface = 3, Context = 4 };

class EglAdapter {
  public:
    // serial tells the handles of sessions apart.
    EglAdapter(uint64_t serial, Ledger& ledger, Screen& screen, const DisplayService& displays,
               SwapListener& frames);
    ~EglAdapter() { shutdown(); }
    EglAdapter(const EglAdapter&) = delete;
    EglAdapter& operator=(const EglAdapter&) = delete;

    // The session ends: release its binding, destroy what the module left, drop Mesa.
    void shutdown();

    // Makes this adapter the one the EGL operations reach, and its binding the one Mesa has
    // current on this thread (another session may have made its own current meanwhile); the
    // previous adapter's binding comes back at the end of the scope.
    class Scope {
      public:
        explicit Scope(EglAdapter* adapter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        EglAdapter* previous_;  // before current_: taken before current_ replaces it
        CurrentCall<EglAdapter>::Scope current_;
    };
    static EglAdapter* Current() { return CurrentCall<EglAdapter>::get(); }

    // What the operations work with.
    Ledger& ledger() { return ledger_; }
    // The GL names of this session's contexts and the GL guard's pending error.
    GlNames& glNames() { return glNames_; }
    // The handset's GL, which the guard answers and enforces (the default handset's until set);
    // its alpha, depth and stencil bits also choose the config listed first.
    const GlLimits& glLimits() const { return glLimits_; }
    void setGlLimits(const GlLimits& limits) { glLimits_ = limits; }
    // What the guard follows of the current context (a destroyed one still current included);
    // null when none is current.
    GlContextState* currentGlState();
    Screen& screen() { return screen_; }
    const DisplayService& displays() const { return displays_; }
    SwapListener& frames() { return frames_; }

    // The error of the last call (eglGetError answers it and resets it to EGL_SUCCESS).
    EGLint error = EGL_SUCCESS;
    template <typename T>
    T fail(EGLint code, T result) {
        error = code;
        return result;
    }
    template <typename T>
    T succeed(T result) {
        error = EGL_SUCCESS;
        return result;
    }

    // The display: its one handle, initialised by the module's eglInitialize until its
    // eglTerminate; the Mesa connection held from the first initialise to shutdown.
    uintptr_t displayHandle();
    bool initialized() const { return initialized_; }
    bool holdsMesa() const { return mesaHeld_; }
    // Holds the Mesa connection (first eglInitialize); false and a one-line error without one.
    bool holdMesa(std::string* error);
    void setInitialized(bool on);
    // False with EGL_BAD_DISPLAY or EGL_NOT_INITIALIZED set unless dpy is this display.
    bool checkDisplay(EGLDisplay dpy, bool needInitialized = true);

    // Configs: Mesa's as this session lists them, best first.
    const std::vector<EGLConfig>& configs() const { return configs_; }
    EGLConfig configHandle(size_t index) const;
    // The Mesa config of a config handle, or null (EGL_BAD_CONFIG set); and back.
    EGLConfig realConfig(EGLConfig config);
    EGLConfig hostConfig(EGLConfig real) const;

    // Surfaces and contexts, found by handle unless destroyed.
    EglSurfaceRecord* findSurface(uintptr_t handle);
    EglContextRecord* findContext(uintptr_t handle);
    EglSurfaceRecord& addSurface(EGLSurface real, bool window, const char* what);
    EglContextRecord& addContext(EGLContext real);
    std::vector<EglSurfaceRecord>& surfaces() { return surfaces_; }
    std::vector<EglContextRecord>& contexts() { return contexts_; }
    void destroySurface(EglSurfaceRecord& r);
    void destroyContext(EglContextRecord& r);
    // Records that the module destroyed and that are no longer current are gone for good.
    void collect();

    // The module's current binding (handles; 0 for none).
    uintptr_t currentContext = 0;
    uintptr_t currentDraw = 0;
    uintptr_t currentRead = 0;
    bool displayCurrent = false;
    // Mesa's binding is now this adapter's current one (after a successful eglMakeCurrent).
    void nowCurrent() { SetMesaOwner(this); }
    // The module's binding is released: by eglMakeCurrent with no context.
    EGLBoolean releaseCurrent();
    // Make this adapter's binding the one Mesa has on this thread; a compare when it already is.
    void ensureBinding();

    // Frames swapped while this is on are nobody's to look at (a replay short of where it is
    // going): they are drawn without pixels (unseen_frame.h) and not read back into the screen.
    void setFramesUnseen(bool on) { framesUnseen_ = on; }
    bool framesUnseen() const { return framesUnseen_; }
    uint64_t unseenSwaps = 0;  // the unseen frames swapped so far

  private:
    static void SetMesaOwner(const EglAdapter* owner);
    uintptr_t makeHandle(EglHandleKind kind, uintptr_t n) const;

    uint64_t serial_;
    Ledger& ledger_;
    GlNames glNames_{ledger_};
    GlLimits glLimits_;
    Screen& screen_;
    const DisplayService& displays_;
    SwapListener& frames_;
    uintptr_t displayHandle_ = 0;
    bool initialized_ = false;
    bool mesaHeld_ = false;
    uintptr_t nextHandle_ = 1;
    std::vector<EglSurfaceRecord> surfaces_;
    std::vector<EglContextRecord> contexts_;
    std::vector<EGLConfig> configs_;
    uint32_t displayLedgerId_ = 0;
    uint32_t displayRefs_ = 0;  // 1 while initialised, for the ledger
    bool framesUnseen_ = false;
};

}  // namespace host
