// egl_adapter.cpp - host side: the EGL adapter's handle table, records and binding.
//
// Handles carry the session serial in the upper half and the kind and a counter in the lower,
// so that a handle of another session or of another kind is told apart at once.
#include "host/graphics/egl_adapter.h"

#include <algorithm>

#include "host/graphics/frame_readback.h"
#include "host/graphics/mesa_display.h"
#include "host/graphics/render_threads.h"

namespace host {

// Keeps one session's EGL objects as records that pair the adapter's handle with Mesa's, and makes
// Mesa's binding follow the session being served. Destroying an object marks its record, and
// collect() erases it once no current handle names it. Mesa's display is taken by holdMesa() and
// given back by shutdown(); in between, ensureBinding() restores this session's context when
// another adapter owns the binding. The ledger, screen, displays and listener are held by
// reference and must outlive the adapter.
EglAdapter::EglAdapter(uint64_t serial, Ledger& ledger, Screen& screen,
                       const DisplayService& displays, SwapListener& frames)
    : serial_(serial), ledger_(ledger), screen_(screen), displays_(displays), frames_(frames) {}

EglAdapter::Scope::Scope(EglAdapter* adapter) : previous_(Current()), current_(adapter) {
    if (adapter) adapter->ensureBinding();
}

EglAdapter::Scope::~Scope() {
    // This body runs before current_ is destroyed, so the binding is restored through previous_
    // and not through Current().
    if (previous_) previous_->ensureBinding();
}

void EglAdapter::SetMesaOwner(const EglAdapter* owner) { SetMesaBindingOwner(owner); }

uintptr_t EglAdapter::makeHandle(EglHandleKind kind, uintptr_t n) const {
    // Serial 5, kind Surface (3) and n 2 give 0x0000000530000002. The mask keeps n to 28 bits, so
    // that it cannot spill into the kind.
    return (static_cast<uintptr_t>(serial_) << 32) | (static_cast<uintptr_t>(kind) << 28) |
           (n & 0x0FFFFFFF);
}

uintptr_t EglAdapter::displayHandle() {
    if (!displayHandle_) displayHandle_ = makeHandle(EglHandleKind::Display, 1);
    return displayHandle_;
}

bool EglAdapter::holdMesa(std::string* why) {
    if (mesaHeld_) return true;
    EGLDisplay real;
    PlanRenderThreadsFor(screen_.width(), screen_.height(), screen_.depth());
    if (!AcquireMesaDisplay(&real, why)) return false;
    mesaHeld_ = true;
    // The list is made once, from the depth and limits of this moment. Config handles are
    // positions in it, so a later setGlLimits() neither reorders it nor changes what a handle
    // means.
    configs_ = ConfigsForDepth(screen_.depth(), BufferBits{glLimits_.alphaBits, glLimits_.depthBits,
                                                          glLimits_.stencilBits});
    return true;
}

void EglAdapter::setInitialized(bool on) {
    // Returning early on an unchanged state keeps additions and removals paired; a second addition
    // would overwrite the id of the first.
    if (on == initialized_) return;
    initialized_ = on;
    if (on) {
        displayRefs_ = 1;
        displayLedgerId_ = ledger_.addObject(0, "EGL display (initialised)", &displayRefs_);
    } else {
        displayRefs_ = 0;
        ledger_.removeObject(displayLedgerId_);
    }
}

bool EglAdapter::checkDisplay(EGLDisplay dpy, bool needInitialized) {
    if (dpy == EGL_NO_DISPLAY || reinterpret_cast<uintptr_t>(dpy) != displayHandle()) {
        error = EGL_BAD_DISPLAY;
        return false;
    }
    if (needInitialized && !initialized_) {
        error = EGL_NOT_INITIALIZED;
        return false;
    }
    return true;
}

EGLConfig EglAdapter::configHandle(size_t index) const {
    return reinterpret_cast<EGLConfig>(
        makeHandle(EglHandleKind::Config, static_cast<uintptr_t>(index) + 1));
}

EGLConfig EglAdapter::realConfig(EGLConfig config) {
    auto h = reinterpret_cast<uintptr_t>(config);
    // Counter 3 stands for configs_[2]. A null handle wraps to the largest index and fails the
    // comparison on its kind bits; a handle with counter 0 passes that comparison and is turned
    // away by the size check.
    uintptr_t index = (h & 0x0FFFFFFF) - 1;
    if (h != makeHandle(EglHandleKind::Config, index + 1) || index >= configs_.size()) {
        error = EGL_BAD_CONFIG;
        return nullptr;
    }
    return configs_[index];
}

EGLConfig EglAdapter::hostConfig(EGLConfig real) const {
    auto it = std::find(configs_.begin(), configs_.end(), real);
    if (it == configs_.end()) return nullptr;
    return configHandle(static_cast<size_t>(it - configs_.begin()));
}

EglSurfaceRecord* EglAdapter::findSurface(uintptr_t handle) {
    // The pointer leads into the vector, so it has to be used before addSurface() or collect()
    // moves the records.
    for (auto& r : surfaces_)
        if (r.handle == handle && !r.deleted) return &r;
    return nullptr;
}

GlContextState* EglAdapter::currentGlState() {
    if (!currentContext) return nullptr;
    for (auto& r : contexts_)
        if (r.handle == currentContext) return &r.gl;
    return nullptr;
}

EglContextRecord* EglAdapter::findContext(uintptr_t handle) {
    for (auto& r : contexts_)
        if (r.handle == handle && !r.deleted) return &r;
    return nullptr;
}

namespace {

// EGL surfaces and contexts are held once, by the module, until it destroys them.
uint32_t AddRecord(Ledger& ledger, const char* what) {
    // The ledger takes the count by address, and a static one stays valid after the return.
    static const uint32_t kHeldOnce = 1;
    return ledger.addObject(0, what, &kHeldOnce);
}

}  // namespace

EglSurfaceRecord& EglAdapter::addSurface(EGLSurface real, bool window, const char* what) {
    EglSurfaceRecord r;
    r.handle = makeHandle(EglHandleKind::Surface, nextHandle_++);
    r.real = real;
    r.window = window;
    if (window) r.readback.assign(ReadbackBytes(screen_), 0);
    surfaces_.push_back(std::move(r));
    EglSurfaceRecord& kept = surfaces_.back();
    kept.ledgerId = AddRecord(ledger_, what);
    return kept;
}

EglContextRecord& EglAdapter::addContext(EGLContext real) {
    EglContextRecord r;
    r.handle = makeHandle(EglHandleKind::Context, nextHandle_++);
    r.real = real;
    contexts_.push_back(r);
    EglContextRecord& kept = contexts_.back();
    kept.ledgerId = AddRecord(ledger_, "EGL context");
    return kept;
}

void EglAdapter::destroySurface(EglSurfaceRecord& r) {
    // Mesa defers the destruction of a surface that is still current, as EGL requires.
    eglDestroySurface(MesaDisplay(), r.real);
    // The record is only marked: Terminate destroys while looping over the vector, and erasing
    // here would break that loop. Callers run collect() afterwards.
    r.deleted = true;
    ledger_.removeObject(r.ledgerId);
}

void EglAdapter::destroyContext(EglContextRecord& r) {
    glNames_.contextEnded(r.handle);
    eglDestroyContext(MesaDisplay(), r.real);
    r.deleted = true;
    ledger_.removeObject(r.ledgerId);
}

void EglAdapter::collect() {
    surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(),
                                   [&](const EglSurfaceRecord& r) {
                                       // A surface bound for either drawing or reading stays,
                                       // because ensureBinding() needs its record to make it
                                       // current again.
                                       return r.deleted && r.handle != currentDraw &&
                                              r.handle != currentRead;
                                   }),
                    surfaces_.end());
    contexts_.erase(std::remove_if(contexts_.begin(), contexts_.end(),
                                   [&](const EglContextRecord& r) {
                                       return r.deleted && r.handle != currentContext;
                                   }),
                    contexts_.end());
}

EGLBoolean EglAdapter::releaseCurrent() {
    // A binding that belongs to another session is left alone.
    if (currentContext && MesaBindingOwner() == this) ReleaseMesaBinding();
    // Zeroed before collect(), which can then erase what was destroyed while current.
    currentContext = currentDraw = currentRead = 0;
    displayCurrent = false;
    collect();
    return succeed(EGL_TRUE);
}

void EglAdapter::ensureBinding() {
    if (MesaBindingOwner() == this) return;
    if (currentContext) {
        const EglContextRecord* c = nullptr;
        const EglSurfaceRecord *d = nullptr, *r = nullptr;
        // Deleted records count here, unlike in findContext(): a destroyed context remains usable
        // until it is released.
        for (const auto& x : contexts_)
            if (x.handle == currentContext) c = &x;
        for (const auto& x : surfaces_) {
            if (x.handle == currentDraw) d = &x;
            if (x.handle == currentRead) r = &x;
        }
        if (c && d && r && eglMakeCurrent(MesaDisplay(), d->real, r->real, c->real)) {
            SetMesaBindingOwner(this);
            return;
        }
    }
    // Reached with nothing current here, or when Mesa refused. The other adapter's binding is
    // dropped so that this session's GL calls cannot land in its context.
    if (MesaBindingOwner()) ReleaseMesaBinding();
}

void EglAdapter::shutdown() {
    // Unbinding comes first, so that Mesa can complete the destructions it deferred for current
    // objects.
    if (MesaBindingOwner() == this) ReleaseMesaBinding();
    if (mesaHeld_) {
        for (auto& r : surfaces_)
            if (!r.deleted) eglDestroySurface(MesaDisplay(), r.real);
        for (auto& r : contexts_)
            if (!r.deleted) eglDestroyContext(MesaDisplay(), r.real);
    }
    glNames_.allEnded();
    surfaces_.clear();
    contexts_.clear();
    currentContext = currentDraw = currentRead = 0;
    initialized_ = false;
    // The flag lets shutdown() run again from the destructor without giving the display back
    // twice. The display goes last because the destroy calls above need it.
    if (mesaHeld_) {
        mesaHeld_ = false;
        ReleaseMesaDisplay();
    }
}

}  // namespace host
