// tint_applet.cpp - module side: a test module for reloading, built twice in two colours.
//
// It clears the screen to VELKAR_TINT (0xRRGGBB) and draws a white bar 4 pixels wide whose
// left edge moves one pixel to the right every second tick (20 ms) across a 100-pixel stretch
// (two seconds), so a picture tells the run's virtual time; key select makes the bar half as tall,
// so a picture also tells whether the input was replayed. The window tests swap one build for the
// other under a watching velkar and look at both.
#include "frame/applet.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"

#ifndef VELKAR_TINT
#define VELKAR_TINT 0xFF0000
#endif

namespace {

uint32_t ticks = 0;
bool halfBar = false;

int32_t Interval(const FrameRecord*) { return 10; }

GLfixed Channel(int shift) {
    return static_cast<GLfixed>(((VELKAR_TINT >> shift) & 0xFF) * 0x10000 / 0xFF);
}

bool Key(FrameRecord*, uint16_t key) {
    if (key == KeySelect) halfBar = true;  // (a press reaches the handler more than once)
    return key == KeySelect;
}

void Start(FrameRecord*) {
    ticks = 0;
    halfBar = false;
}

void Draw(FrameRecord*) {
    glDisable(GL_SCISSOR_TEST);
    glClearColorx(Channel(16), Channel(8), Channel(0), 0x10000);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(ticks / 2 % 100), 0, 4, halfBar ? 50 : 100);
    glClearColorx(0x10000, 0x10000, 0x10000, 0x10000);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ++ticks;
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFA;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "tint start";
    t.drawsAtStart = true;
    t.sceneStart = Start;
    t.sceneDraw = Draw;
    t.handleKey = Key;
    return t;
}();
