// spine_applet.cpp - module side: the applet frame around an empty scene (a test module).
//
// Proves the frame before any real scene exists: it answers its own class, acquires its
// services, opens its surface, clears the screen to one colour every tick, swaps, repeats a
// held key and tears down. Tests of the frame and of the host drive it.
#include "frame/applet.h"
#include "frame/fixed_point.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"

namespace {

constexpr int32_t kInterval = 5;  // ms; distinct from every real applet's interval

int32_t Interval(const FrameRecord*) { return kInterval; }

// The clear colour (0.25, 0.5, 0.75) shows that a frame was really rendered and read back.
void DrawEmptyScene(FrameRecord*) {
    glClearColorx(kFixedOne / 4, kFixedOne / 2, 3 * kFixedOne / 4, kFixedOne);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Accepts every key, as the frame's default does, but says so: the log shows each time a key
// reaches the module (twice per accepted press, once per held-key repeat).
bool LogKey(FrameRecord*, uint16_t key) {
    Helper_DebugPrint("spine key 0x%04X", key);
    return true;
}

// The empty scene owns nothing; the line shows each run of the free hook's teardown.
void LogRelease(FrameRecord*) { Helper_DebugPrint("spine release"); }

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFF;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "spine start";
    t.drawsAtStart = true;
    t.startedLine = "spine started";
    t.stopAnswer = false;
    t.suspendLine = "spine suspend";
    t.resumeLine = "spine resume";
    t.repeatsHeldKey = true;
    t.sceneDraw = DrawEmptyScene;
    t.sceneRelease = LogRelease;
    t.handleKey = LogKey;
    return t;
}();
