// applet.cpp - module side: the one applet frame, specialised by the module's appletTraits.
#include "applet.h"

#include "gl_binding.h"
#include "helpers.h"
#include "module_glue.h"

namespace {

const AppletTraits& traits = appletTraits;

FrameRecord* RecordOf(AppletBase* applet) { return reinterpret_cast<FrameRecord*>(applet); }

void Log(const char* line) {
    if (line) Helper_DebugPrint("%s", line);
}

// A tick draws only on services that start-up acquired: without them it would call GL and EGL
// through services the applet does not hold.
bool ServicesHeld(const FrameRecord* app) {
    return app->target.glService && app->target.eglService;
}

// Start-up, and for a module that draws at once, the first tick.
bool Start(FrameRecord* app) {
    bool started = InitApplet(app);
    if (!traits.drawsAtStart) return started;
    FrameTick(app);
    Log(traits.startedLine);
    return true;
}

bool Suspend(FrameRecord* app) {
    Log(traits.suspendLine);
    if (traits.beforeSuspend) traits.beforeSuspend(app);
    if (traits.suspendTearsDownFirst) {
        FreeApplet(&app->base);
        CancelTimers(app);
    } else {
        CancelTimers(app);
        FreeApplet(&app->base);
    }
    return true;
}

bool Resume(FrameRecord* app) {
    Log(traits.resumeLine);
    if (traits.drawsAtStart) return Start(app);
    InitApplet(app);
    if (traits.afterResume) traits.afterResume(app);
    return true;
}

// An accepted key goes on as an EvtKey: to the module's own target, or back into the
// applet's own dispatcher (so that it is handled a second time).
bool PassKeyOn(FrameRecord* app, uint16_t key, uint32_t dword) {
    if (traits.passKeyOn) return traits.passKeyOn(app, key, dword);
    return HandleAppEvent(&app->base, EvtKey, key, dword) != 0;
}

bool OnKey(FrameRecord* app, uint16_t key, uint32_t dword) {
    if (traits.takesKeyEvents && !traits.takesKeyEvents(app)) return false;
    if (!traits.passKeyOn) return HandleKey(app, key);
    if (!HandleKey(app, key)) return true;
    return traits.passKeyOn(app, key, dword);
}

bool OnKeyPress(FrameRecord* app, uint16_t key, uint32_t dword) {
    app->keyHeld = 1;
    app->heldKey = key;
    if (!HandleKey(app, key)) return true;
    return PassKeyOn(app, key, dword);
}

}  // namespace

int AEEClsCreateInstance(ClassId cls, Shell* shell, Module* module, void** out) {
    if (traits.logsClassCreation) Log("[AEEClsCreateInstance] ");
    if (out) *out = nullptr;
    if (cls != traits.classId) {
        if (traits.logsClassCreation) Log("[AEEClsCreateInstance] fail");
        return StatusFailure;
    }
    if (traits.logsClassCreation) Log("[AEEClsCreateInstance] class id okay");
    AppletBase* applet = nullptr;
    if (!AEEApplet_New(traits.recordSize, cls, shell, module, out ? &applet : nullptr,
                       HandleAppEvent, FreeApplet)) {
        if (traits.logsClassCreation) {
            Log("[AEEClsCreateInstance] AEEApplet_New fail");
            Log("[AEEClsCreateInstance] fail");
        }
        return StatusFailure;
    }
    if (traits.logsClassCreation) Log("[AEEClsCreateInstance] AEEApplet_New success");
    *out = applet;
    return StatusSuccess;
}

int HandleAppEvent(AppletBase* applet, uint16_t code, uint16_t word, uint32_t dword) {
    FrameRecord* app = RecordOf(applet);
    if (traits.logsEveryEvent) Helper_DebugPrint("%d event posted", code);
    switch (code) {
    case EvtAppStart:
        return Start(app);
    case EvtAppStop:
        return traits.stopAnswer;  // the free hook gives everything back
    case EvtAppSuspend:
        return Suspend(app);
    case EvtAppResume:
        return Resume(app);
    case EvtKey:
        return OnKey(app, word, dword);
    case EvtKeyPress:
        return OnKeyPress(app, word, dword);
    case EvtKeyRelease:
        app->keyHeld = 0;
        app->heldKey = word;
        return true;
    case EvtCommand:
        return traits.handleCommand ? traits.handleCommand(app, word) : false;
    case Evt0405:
        return true;
    default:
        return false;
    }
}

bool InitApplet(FrameRecord* app) {
    Log(traits.startLine);
    // A start-up over one that still holds its services (a resume or a second start with no
    // suspend before it) first gives those back, so that nothing is held twice or lost.
    if (app->target.glService) FreeApplet(&app->base);
    if (!AcquireServices(app)) return false;
    if (traits.afterServices) traits.afterServices(app);
    InitEGL(app);  // start-up goes on without a surface or context
    InitGLDefaults(app);
    if (traits.sceneStart) traits.sceneStart(app);
    return true;
}

void FreeApplet(AppletBase* applet) {
    FrameRecord* app = RecordOf(applet);
    if (traits.sceneRelease) traits.sceneRelease(app);
    ReleaseServices(app);
}

void FrameTick(void* applet) {
    auto* app = static_cast<FrameRecord*>(applet);
    if (!ServicesHeld(app)) return;  // no frame and no next tick without the services
    DrawFrame(app);
    // After the swap and before the re-arming: a held KeyClr cancels nothing here.
    if (traits.repeatsHeldKey && app->keyHeld == 1) HandleKey(app, app->heldKey);
    Shell_SetTimer(app->base.shell, traits.timerInterval(app), FrameTick, app);
}

void DrawFrame(FrameRecord* app) {
    if (traits.sceneDraw) traits.sceneDraw(app);
    eglSwapBuffers(app->target.eglDisplay, app->target.eglSurface);
}

bool HandleKey(FrameRecord* app, uint16_t key) {
    if (key == KeyClr) CancelTimers(app);
    return traits.handleKey ? traits.handleKey(app, key) : true;
}

void CancelTimers(FrameRecord* app) { Shell_CancelTimer(app->base.shell, nullptr, app); }
