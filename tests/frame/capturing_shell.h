// capturing_shell.h - test side: a shell in front of the fake platform's that lets a test see
// the attribute list the module hands to eglCreateWindowSurface.
//
// The list may live on the module's stack, so it has to be read during the call. This shell
// answers every operation with the fake platform's, except that the EGL service it hands out
// is a thin wrapper whose eglCreateWindowSurface copies the first five words of the list
// before the recording service journals the call. One CapturingShell exists at a time.
#pragma once

#include <deque>
#include <vector>

#include "fake_platform.h"

namespace velkar::test {

class CapturingShell {
  public:
    explicit CapturingShell(FakePlatform& platform);
    ~CapturingShell();
    CapturingShell(const CapturingShell&) = delete;
    CapturingShell& operator=(const CapturingShell&) = delete;

    Shell* shell() { return &shell_; }
    // The words of every attribute list seen, one entry per eglCreateWindowSurface.
    const std::vector<std::vector<EGLint>>& windowAttributes() const { return attributes_; }

  private:
    struct WrappedEGL {
        const EGLServiceOps* ops;
        Object* inner;
    };
    static uint32_t AddRef(Object* self);
    static uint32_t Release(Object* self);
    static int CreateInstance(Shell* self, ClassId cls, void** out);
    static int SetTimer(Shell* self, int32_t ms, TimerCallback callback, void* user);
    static int CancelTimer(Shell* self, TimerCallback callback, void* user);
    static uint32_t WrappedAddRef(Object* self);
    static uint32_t WrappedRelease(Object* self);
    static EGLSurface EGLAPIENTRY CreateWindowSurface(EGLDisplay display, EGLConfig config,
                                                      EGLNativeWindowType window,
                                                      const EGLint* attributes);

    Shell* inner_;
    ShellOps shellOps_{};
    Shell shell_{};
    EGLServiceOps eglOps_{};
    const EGLServiceOps* recordingEGL_ = nullptr;
    std::deque<WrappedEGL> wrapped_;
    std::vector<std::vector<EGLint>> attributes_;
};

}  // namespace velkar::test
