// probe_applet.cpp - module side: a test module that leaves things behind on purpose.
//
// The frame around a cleared screen, like the spine, but its start-up leaks one helper block
// (logging the line that allocated it), keeps "probe.dat" open if its folder has one, and arms
// a timer of its own whose user pointer is not the applet, which the frame's release does not
// cancel; key select makes it re-arm a 0 ms timer forever. The host tests use it for the
// end-of-run report, for timers that outlive the applet and for a run that would never move on.
#include "frame/applet.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"

namespace {

int strayToken;  // the stray timer's user pointer

int32_t Interval(const FrameRecord*) { return 5; }

Shell* shellSeen = nullptr;

// Re-arms itself every 7 ms: once the applet is released only the host can stop it.
void StrayTick(void*) {
    Helper_DebugPrint("probe stray tick");
    if (shellSeen) Shell_SetTimer(shellSeen, 7, StrayTick, &strayToken);
}

// Key select: a 0 ms timer that re-arms itself, so virtual time can never move on.
void SpinTick(void*) {
    if (shellSeen) Shell_SetTimer(shellSeen, 0, SpinTick, &strayToken);
}

bool Key(FrameRecord* app, uint16_t key) {
    if (key == KeySelect) Shell_SetTimer(app->base.shell, 0, SpinTick, &strayToken);
    return false;
}

void Start(FrameRecord* app) {
    int line = __LINE__ + 1;
    void* leaked = Helper_Malloc(24);
    Helper_DebugPrint("probe leaked %d bytes at line %d", leaked ? 24 : 0, line);
    if (app->target.fileMgr) {
        File* kept = FileMgr_OpenFile(app->target.fileMgr, "probe.dat", FileModeRead);
        Helper_DebugPrint("probe keeps probe.dat: %s", kept ? "yes" : "no");
    }
    shellSeen = app->base.shell;
    Shell_SetTimer(app->base.shell, 7, StrayTick, &strayToken);
}

void Draw(FrameRecord*) {
    glClearColorx(0x10000, 0, 0x10000, 0x10000);  // magenta
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFE;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "probe start";
    t.drawsAtStart = true;
    t.sceneStart = Start;
    t.sceneDraw = Draw;
    t.handleKey = Key;
    return t;
}();
