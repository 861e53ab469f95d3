// capturing_shell.cpp - test side: the shell that copies eglCreateWindowSurface's attributes.
#include "capturing_shell.h"

namespace velkar::test {

namespace {
// Puts a shell in front of the fake platform's and forwards its operations, swapping in a wrapper
// when an EGL service is created. The operations are static functions that find their state
// through gShell, which the constructor sets and the destructor clears, so the object must outlive
// every call made through its shell. A window surface call stores a copy of its attributes first
// and then goes on to the recording service.
CapturingShell* gShell = nullptr;
constexpr int kAttributeWords = 5;
}  // namespace

CapturingShell::CapturingShell(FakePlatform& platform) : inner_(platform.shell()) {
    gShell = this;
    shellOps_ = {{AddRef, Release}, CreateInstance, SetTimer, CancelTimer};
    shell_.ops = &shellOps_;
}

CapturingShell::~CapturingShell() {
    // The test keeps an older object's end from clearing the pointer of one built after it.
    if (gShell == this) gShell = nullptr;
}

// The shell's reference count is the fake shell's.
uint32_t CapturingShell::AddRef(Object*) { return Object_AddRef(gShell->inner_); }
uint32_t CapturingShell::Release(Object*) { return Object_Release(gShell->inner_); }

int CapturingShell::CreateInstance(Shell*, ClassId cls, void** out) {
    CapturingShell& s = *gShell;
    int status = Shell_CreateInstance(s.inner_, cls, out);
    // Failures, other classes and a null result pass through exactly as the inner shell gave them.
    if (status != StatusSuccess || cls != ClsEGLService || !*out) return status;
    auto* inner = static_cast<Object*>(*out);
    // The table is copied once, from the first EGL service. Operations not replaced below stay the
    // recording service's own functions.
    if (!s.recordingEGL_) {
        s.recordingEGL_ = reinterpret_cast<EGLService*>(inner)->ops;
        s.eglOps_ = *s.recordingEGL_;
        s.eglOps_.object = {WrappedAddRef, WrappedRelease};
        s.eglOps_.eglCreateWindowSurface = CreateWindowSurface;
    }
    // A deque keeps its elements in place on push_back, so wrappers handed out earlier stay valid.
    // Each creation gets its own wrapper, and none is removed before this object goes.
    s.wrapped_.push_back({&s.eglOps_, inner});
    *out = &s.wrapped_.back();
    return status;
}

int CapturingShell::SetTimer(Shell*, int32_t ms, TimerCallback callback, void* user) {
    return Shell_SetTimer(gShell->inner_, ms, callback, user);
}
int CapturingShell::CancelTimer(Shell*, TimerCallback callback, void* user) {
    return Shell_CancelTimer(gShell->inner_, callback, user);
}

uint32_t CapturingShell::WrappedAddRef(Object* self) {
    // The wrapper has no count of its own; the inner object holds it, so releasing the last
    // reference does not free the wrapper.
    return Object_AddRef(reinterpret_cast<WrappedEGL*>(self)->inner);
}
uint32_t CapturingShell::WrappedRelease(Object* self) {
    return Object_Release(reinterpret_cast<WrappedEGL*>(self)->inner);
}

EGLSurface EGLAPIENTRY CapturingShell::CreateWindowSurface(EGLDisplay display, EGLConfig config,
                                                           EGLNativeWindowType window,
                                                           const EGLint* attributes) {
    CapturingShell& s = *gShell;
    std::vector<EGLint> words;
    // The list must hold at least five readable words, as no terminator is looked for. A null list
    // is stored as an empty entry, which keeps one entry per call.
    if (attributes) words.assign(attributes, attributes + kAttributeWords);
    s.attributes_.push_back(std::move(words));
    return s.recordingEGL_->eglCreateWindowSurface(display, config, window, attributes);
}

}  // namespace velkar::test
