// egl_service.h - host side: the EGL service, an adapter from the module's EGL to Mesa's.
//
// Mesa's EGL runs on its surfaceless platform (no X server). The handles the module gets
// (display, configs, surfaces, contexts) are the host's own and are checked on every call, so a
// stale or unknown handle gets the proper EGL error instead of reaching Mesa. A window surface
// is a Mesa pbuffer of the screen's size; eglSwapBuffers reads it back into the screen bitmap
// the right way up and presents it. The per-session state lives in EglState.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/session.h"

namespace host {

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
};

struct EglState {
    uintptr_t displayHandle = 0;
    bool initialized = false;  // by the module's eglInitialize, until its eglTerminate
    bool mesaHeld = false;     // this session holds a reference on the Mesa connection
    EGLint error = EGL_SUCCESS;
    uintptr_t nextHandle = 1;
    std::vector<EglSurfaceRecord> surfaces;
    std::vector<EglContextRecord> contexts;
    // The module's current binding (host handles; 0 for none).
    uintptr_t currentContext = 0;
    uintptr_t currentDraw = 0;
    uintptr_t currentRead = 0;
    bool displayCurrent = false;
    std::vector<EGLConfig> configs;  // Mesa's configs as this session lists them, best first
    uint32_t displayLedgerId = 0;
    uint32_t displayRefs = 0;  // 1 while initialised, for the ledger
};

// Shell_CreateInstance for ClsEGLService.
int CreateEGLService(Session::Impl& session, void** out);
// The operation table the EGL service objects use: the adapter, or the adapter traced.
const EGLServiceOps& AdapterEGLOps();

// Make the session's binding the one Mesa has on this thread (another session may have made
// its own current meanwhile). Called on every entry into the module; a compare when nothing
// changed.
void EnsureEglBinding(Session::Impl& session);
// The session ends: release its binding, destroy what the module left, drop Mesa.
void ShutdownEglState(Session::Impl& session);

// The Mesa connection, for host-side tools (the benchmarks' direct-Mesa reference): the
// surfaceless display, initialised, and the config the host offers first for a screen depth.
bool AcquireMesaDisplay(EGLDisplay* display, std::string* error);
void ReleaseMesaDisplay();
EGLConfig PreferredMesaConfig(int depth);

}  // namespace host
