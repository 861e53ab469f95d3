// hostile_applet.cpp - module side: a test module that pushes the platform's limits on purpose.
//
// The frame around a cleared screen; each key press (EvtKeyPress only) runs one case and logs
// what the platform answered:
//   1 six million zero-byte Helper_Malloc blocks (all it gets are freed again)
//   2 a million timers with distinct user pointers, then five whose firing order it logs
//   3 a file manager released twice          4 a file manager called after its last release
//   5 a released display given to eglGetDisplay
//   6 an object velkar never handed out given to eglGetDisplay
//   7 a freed block given to glTexImage2D     8 a freed block given to glReadPixels
//   9 the services called from a thread of its own, twice from each place
//   0 a released GL service called through its table
//   star the shell released once more than the applet holds it
#include <pthread.h>

#include <vector>

#include "frame/applet.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"

namespace {

int32_t Interval(const FrameRecord*) { return 10; }

FrameRecord* gApp = nullptr;

void ManyZeroByteBlocks() {
    constexpr int kRequests = 6000000;
    std::vector<void*> given;
    for (int i = 0; i < kRequests; ++i)
        if (void* block = Helper_Malloc(0)) given.push_back(block);
    Helper_DebugPrint("hostile heap: %d of %d zero-byte blocks given",
                      static_cast<int>(given.size()), kRequests);
    for (void* block : given) Helper_Free(block);
}

void Tick(void* user) { Helper_DebugPrint("hostile tick %s", static_cast<const char*>(user)); }
void Unused(void*) {}

void ManyTimers() {
    constexpr uintptr_t kTimers = 1000000;
    Shell* shell = gApp->base.shell;
    int set = 0, refused = 0, status = 0;
    for (uintptr_t i = 0; i < kTimers; ++i) {
        int answer = Shell_SetTimer(shell, 100000, Unused, reinterpret_cast<void*>(0x1000 + i));
        if (answer == StatusSuccess) {
            ++set;
        } else {
            ++refused;
            status = answer;
        }
    }
    Helper_DebugPrint("hostile timers: %d set, %d refused with status %d", set, refused, status);
    for (uintptr_t i = 0; i < kTimers; ++i)
        Shell_CancelTimer(shell, nullptr, reinterpret_cast<void*>(0x1000 + i));
    // Due time first, then the order set; setting "b" again moves it behind "d".
    static char a[] = "a", b[] = "b", c[] = "c", d[] = "d";
    Shell_SetTimer(shell, 30, Tick, a);
    Shell_SetTimer(shell, 10, Tick, b);
    Shell_SetTimer(shell, 30, Tick, c);
    Shell_SetTimer(shell, 10, Tick, d);
    Shell_SetTimer(shell, 20, Tick, b);
}

__attribute__((noinline)) void* NewObject(ClassId cls) {
    void* object = nullptr;
    Shell_CreateInstance(gApp->base.shell, cls, &object);
    return object;
}

__attribute__((noinline)) void ReleaseTwice() {
    void* manager = NewObject(ClsFileMgr);
    Object_Release(manager);
    Object_Release(manager);
    Helper_DebugPrint("hostile released twice");
}

__attribute__((noinline)) void CallAfterRelease() {
    void* manager = NewObject(ClsFileMgr);
    Object_Release(manager);
    File* file = FileMgr_OpenFile(static_cast<FileMgr*>(manager), "manifest.txt", FileModeRead);
    Helper_DebugPrint("hostile opened through a released manager: %s", file ? "a file" : "null");
}

__attribute__((noinline)) void ReleasedDisplayToEgl() {
    void* display = NewObject(ClsDisplay);
    Object_Release(display);
    EGLDisplay dpy = eglGetDisplay(static_cast<EGLNativeDisplayType>(display));
    Helper_DebugPrint("hostile eglGetDisplay of a released display: %s",
                      dpy == EGL_NO_DISPLAY ? "none" : "a display");
}

__attribute__((noinline)) void ForeignObjectToEgl() {
    static ObjectOps fakeOps = {nullptr, nullptr};
    static Object fake = {&fakeOps};
    EGLDisplay dpy = eglGetDisplay(static_cast<EGLNativeDisplayType>(&fake));
    Helper_DebugPrint("hostile eglGetDisplay of its own object: %s",
                      dpy == EGL_NO_DISPLAY ? "none" : "a display");
}

void* FreedBlock() {
    void* block = Helper_Malloc(64 * 64 * 4);
    Helper_Free(block);
    return block;
}

void FreedBlockToGl(bool upload) {
    // Twice: the host says so once per call.
    for (int i = 0; i < 2; ++i) {
        void* block = FreedBlock();
        while (glGetError() != GL_NO_ERROR) {
        }
        if (upload)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, block);
        else
            glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, block);
        Helper_DebugPrint("hostile %s from a freed block: error 0x%04X",
                          upload ? "glTexImage2D" : "glReadPixels", glGetError());
    }
}

struct ThreadAnswers {
    int setTimer = -1;
    void* block = nullptr;
    File* file = nullptr;
    EGLint eglError = -1;
    GLenum glError = 0xFFFF;
};

__attribute__((noinline)) void* ForeignThread(void* data) {
    auto* answers = static_cast<ThreadAnswers*>(data);
    for (int round = 0; round < 2; ++round) {
        answers->setTimer = Shell_SetTimer(gApp->base.shell, 5, Unused, answers);
        answers->block = Helper_Malloc(16);
        Helper_DebugPrint("hostile thread says hello");
        answers->file = FileMgr_OpenFile(gApp->target.fileMgr, "manifest.txt", FileModeRead);
        answers->eglError = eglGetError();
        answers->glError = glGetError();
    }
    return nullptr;
}

void CallFromAnotherThread() {
    ThreadAnswers answers;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, ForeignThread, &answers) != 0) return;
    pthread_join(thread, nullptr);
    Helper_DebugPrint(
        "hostile thread: Shell_SetTimer %d, Helper_Malloc %s, FileMgr_OpenFile %s, "
        "eglGetError 0x%04X, glGetError 0x%04X",
        answers.setTimer, answers.block ? "a block" : "null", answers.file ? "a file" : "null",
        answers.eglError, answers.glError);
}

__attribute__((noinline)) void CallReleasedGl() {
    auto* gl = static_cast<GLService*>(NewObject(ClsGLService));
    Object_Release(gl);
    gl->ops->glClear(GL_COLOR_BUFFER_BIT);
    Helper_DebugPrint("hostile called a released GL service");
}

__attribute__((noinline)) void OverReleaseShell() {
    // The module and the applet hold one reference each; the third release is velkar's own.
    Shell* shell = gApp->base.shell;
    Object_Release(shell);
    Object_Release(shell);
    Object_Release(shell);
    Helper_DebugPrint("hostile released the shell three times");
}

bool Key(FrameRecord* app, uint16_t key) {
    gApp = app;
    switch (key) {
    case Key1:
        ManyZeroByteBlocks();
        break;
    case Key2:
        ManyTimers();
        break;
    case Key3:
        ReleaseTwice();
        break;
    case Key4:
        CallAfterRelease();
        break;
    case Key5:
        ReleasedDisplayToEgl();
        break;
    case Key6:
        ForeignObjectToEgl();
        break;
    case Key7:
        FreedBlockToGl(true);
        break;
    case Key8:
        FreedBlockToGl(false);
        break;
    case Key9:
        CallFromAnotherThread();
        break;
    case Key0:
        CallReleasedGl();
        break;
    case KeyStar:
        OverReleaseShell();
        break;
    default:
        break;
    }
    return false;
}

// Each case runs once a press: the EvtKey after it is not taken.
bool NoKeyEvents(const FrameRecord*) { return false; }

void Draw(FrameRecord*) {
    glClearColorx(0, 0x8000, 0x10000, 0x10000);  // blue
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFC;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "hostile start";
    t.drawsAtStart = true;
    t.sceneDraw = Draw;
    t.handleKey = Key;
    t.takesKeyEvents = NoKeyEvents;
    return t;
}();
