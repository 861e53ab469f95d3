// applet.h - module side: the applet frame that every module carries around its scene.
//
// The frame is written once: class creation, the event dispatcher, start-up, teardown, the
// timer-driven frame tick and the held-key repeat. A module states only how it differs, in one
// AppletTraits table named appletTraits, and lays its record out as a FrameRecord followed by its
// own fields. Everything runs on the platform's single event thread.
#pragma once

#include "platform.h"
#include "render_target.h"

// The frame's part of every applet record; a module's record derives from it.
struct FrameRecord {
    AppletBase base;
    RenderTarget target;
    int32_t keyHeld;   // 1 from a key press until the next key release
    uint16_t heldKey;  // code of the key of the last key press or key release
};

// How one module differs from the frame. Null hooks and texts mean "nothing here". A module
// fills its table in one place, field by field:
//   const AppletTraits appletTraits = [] { AppletTraits t; t.classId = ...; return t; }();
struct AppletTraits {
    ClassId classId = 0;
    int16_t recordSize = 0;
    int32_t (*timerInterval)(const FrameRecord* app) =
        nullptr;  // delay of the next tick, milliseconds

    bool logsClassCreation = false;   // the "[AEEClsCreateInstance] ..." lines
    bool logsEveryEvent = false;      // "%d event posted" for every event
    const char* startLine = nullptr;  // first line of InitApplet

    // EvtAppStart: with drawsAtStart the first tick follows start-up at once, then startedLine,
    // and the event is answered true; without, the event answers the start-up's result.
    bool drawsAtStart = false;
    const char* startedLine = nullptr;
    bool stopAnswer = false;
    const char* suspendLine = nullptr;
    bool suspendTearsDownFirst =
        false;  // teardown, then cancel the timers (else the other way round)
    const char* resumeLine = nullptr;  // resume runs like a start when drawsAtStart
    bool repeatsHeldKey = false;       // FrameTick applies a held key once more

    // Scene hooks.
    void (*afterServices)(FrameRecord* app) = nullptr;  // between AcquireServices and InitEGL
    void (*sceneStart)(FrameRecord* app) = nullptr;     // the end of start-up
    void (*sceneDraw)(FrameRecord* app) = nullptr;      // before every swap
    void (*sceneRelease)(FrameRecord* app) = nullptr;   // first step of the teardown
    void (*releaseOwnServices)(FrameRecord* app) =
        nullptr;  // inside ReleaseServices, before EGL shutdown
    bool (*handleKey)(FrameRecord* app,
                      uint16_t key) = nullptr;  // after the frame's cancel on KeyClr

    // Dispatch hooks.
    bool (*takesKeyEvents)(const FrameRecord* app) =
        nullptr;  // EvtKey reaches HandleKey only if true
    // Where an accepted key goes on to, as an EvtKey; null: the applet's own HandleAppEvent.
    bool (*passKeyOn)(FrameRecord* app, uint16_t key, uint32_t dword) = nullptr;
    bool (*handleCommand)(FrameRecord* app,
                          uint16_t itemId) = nullptr;  // null: EvtCommand answered false
    void (*beforeSuspend)(FrameRecord* app) = nullptr;
    void (*afterResume)(FrameRecord* app) = nullptr;  // only where resume is not run like a start
};

// Defined by each module.
extern const AppletTraits appletTraits;

int HandleAppEvent(AppletBase* applet, uint16_t code, uint16_t word, uint32_t dword);
void FreeApplet(AppletBase* applet);
bool InitApplet(FrameRecord* app);
void FrameTick(void* applet);  // the timer callback; the user pointer is the applet
void DrawFrame(FrameRecord* app);
bool HandleKey(FrameRecord* app, uint16_t key);
// Cancel every pending timer of the applet.
void CancelTimers(FrameRecord* app);
