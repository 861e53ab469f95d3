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
    // Delay of the next tick, milliseconds.
    int32_t (*timerInterval)(const FrameRecord* app) = nullptr;

    // The "[AEEClsCreateInstance] ..." lines.
    bool logsClassCreation = false;
    // "%d event posted" for every event.
    bool logsEveryEvent = false;
    // First line of InitApplet.
    const char* startLine = nullptr;

    // EvtAppStart: with drawsAtStart the first tick follows start-up at once, then startedLine,
    // and the event is answered true; without, the event answers the start-up's result.
    bool drawsAtStart = false;
    const char* startedLine = nullptr;
    bool stopAnswer = false;
    const char* suspendLine = nullptr;
    // Suspend tears down, then cancels the timers (else the other way round).
    bool suspendTearsDownFirst = false;
    // Resume runs like a start when drawsAtStart.
    const char* resumeLine = nullptr;
    // FrameTick applies a held key once more.
    bool repeatsHeldKey = false;

    // Scene hooks, each reached at one step of the frame:

    // Between AcquireServices and InitEGL.
    void (*afterServices)(FrameRecord* app) = nullptr;
    // The end of start-up.
    void (*sceneStart)(FrameRecord* app) = nullptr;
    // Before every swap.
    void (*sceneDraw)(FrameRecord* app) = nullptr;
    // First step of the teardown.
    void (*sceneRelease)(FrameRecord* app) = nullptr;
    // Inside ReleaseServices, before the EGL shutdown.
    void (*releaseOwnServices)(FrameRecord* app) = nullptr;
    // After the frame's cancel of the timers on KeyClr.
    bool (*handleKey)(FrameRecord* app, uint16_t key) = nullptr;

    // Dispatch hooks, each shaping how one kind of event is answered:

    // EvtKey reaches HandleKey only if this answers true.
    bool (*takesKeyEvents)(const FrameRecord* app) = nullptr;
    // Where an accepted key goes on to, as an EvtKey; null: the applet's own HandleAppEvent.
    bool (*passKeyOn)(FrameRecord* app, uint16_t key, uint32_t dword) = nullptr;
    // Null: EvtCommand is answered false.
    bool (*handleCommand)(FrameRecord* app, uint16_t itemId) = nullptr;
    void (*beforeSuspend)(FrameRecord* app) = nullptr;
    // Only where resume is not run like a start.
    void (*afterResume)(FrameRecord* app) = nullptr;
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
