// applet.cpp - module side: a square that slides to and fro across the screen. Left and Right
// send it that way, Select stops it; its colours come from colours.txt, read through the file
// manager from the app folder.
//
// The frame (frame/applet.h) does the events, start-up, teardown and the timer; this file fills
// the traits table with how this applet differs, then draws its scene and answers its keys.
#include <stdio.h>

#include "frame/applet.h"
#include "frame/applet_file.h"
#include "frame/fixed_point.h"
#include "frame/helpers.h"

namespace {

// The applet record: the frame's part first, then the scene's. The platform hands it over
// zero-filled, and it lives from the applet's creation to its release (suspend keeps it).
struct SquareApp : FrameRecord {
    GLfixed x;               // the square's centre across the screen, 16.16
    GLfixed step;            // added to x every frame: the speed, and its sign the direction
    int32_t paused;          // 1 from Select until Left or Right
    GLfixed background[3];   // red, green, blue from colours.txt
    GLfixed square[3];
};

SquareApp* Square(FrameRecord* app) { return static_cast<SquareApp*>(app); }

constexpr GLfixed kEdge = FixedFromInt(5);      // x goes from -5.0 to 5.0
constexpr GLfixed kHalfSide = kFixedOne * 3 / 2;  // the square is 3.0 wide
constexpr GLfixed kSpeed = kFixedOne / 4;        // 0.25 a frame

void SceneStart(FrameRecord* app);
void DrawScene(FrameRecord* app);
bool HandleSquareKey(FrameRecord* app, uint16_t key);

}  // namespace

// How this applet differs from the frame. Everything not set keeps the frame's default
// (nothing logged, no hook).
const AppletTraits appletTraits = [] {
    AppletTraits t;
    // The class in CMakeLists.txt (velkar_add_module's CLASS), also written in the manifest.
    t.classId = VELKAR_APP_CLASS_ID;
    t.recordSize = static_cast<int16_t>(sizeof(SquareApp));
    // A frame every 20 ms, counted from the end of the previous one.
    t.timerInterval = [](const FrameRecord*) -> int32_t { return 20; };
    t.startLine = "square: start";
    // The first frame comes at once, and the timer keeps them coming; a resume starts anew.
    t.drawsAtStart = true;
    t.startedLine = "square: started";
    t.suspendLine = "square: suspend";
    t.resumeLine = "square: resume";
    t.sceneStart = SceneStart;
    t.sceneDraw = DrawScene;
    t.handleKey = HandleSquareKey;
    return t;
}();

namespace {

GLfixed FixedFromByte(unsigned value) { return static_cast<GLfixed>(value * kFixedOne / 255); }

void SetColour(GLfixed* out, unsigned rgb) {
    out[0] = FixedFromByte(rgb >> 16 & 0xFF);
    out[1] = FixedFromByte(rgb >> 8 & 0xFF);
    out[2] = FixedFromByte(rgb & 0xFF);
}

// colours.txt: "background RRGGBB" and "square RRGGBB" lines, hex. Kept when missing.
void ReadColours(SquareApp* app) {
    SetColour(app->background, 0x202040);
    SetColour(app->square, 0xFFC020);
    AppletFile opened;
    if (!OpenAppletFile(app->base.shell, "colours.txt", &opened)) {
        Helper_DebugPrint("square: no colours.txt, default colours");
        return;
    }
    char text[256] = {};
    int32_t got = File_Read(opened.file, text, sizeof text - 1);
    CloseAppletFile(&opened);
    unsigned background = 0, square = 0;
    if (got > 0 && sscanf(text, "background %x square %x", &background, &square) == 2) {
        SetColour(app->background, background);
        SetColour(app->square, square);
        Helper_DebugPrint("square: colours %06X and %06X", background, square);
    } else {
        Helper_DebugPrint("square: colours.txt unreadable, default colours");
    }
}

void SceneStart(FrameRecord* frame) {
    SquareApp* app = Square(frame);
    ReadColours(app);
    if (app->step == 0) app->step = kSpeed;  // the first start; a resume goes on from where it was
}

void DrawScene(FrameRecord* frame) {
    SquareApp* app = Square(frame);
    if (!app->paused) {
        // WrappingAdd: the platform's 32-bit arithmetic, defined even at the ends of the range.
        app->x = WrappingAdd(app->x, app->step);
        if (app->x > kEdge || app->x < -kEdge) {
            app->x = app->x > 0 ? kEdge : -kEdge;
            app->step = -app->step;  // bounce
        }
    }
    glClearColorx(app->background[0], app->background[1], app->background[2], kFixedOne);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatex(app->x, 0, FixedFromInt(-15));
    const GLfixed corners[12] = {-kHalfSide, -kHalfSide, 0, kHalfSide,  -kHalfSide, 0,
                                 kHalfSide,  kHalfSide,  0, -kHalfSide, kHalfSide,  0};
    glColor4x(app->square[0], app->square[1], app->square[2], kFixedOne);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FIXED, 0, corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Named keys, never numbers. Answers whether the key was used. A key press the applet uses comes
// here three times (as the press, as the key event the frame hands on after it, and as the key
// event the platform sends after the press; one it refuses twice), so each key sets a state
// rather than toggling one. The frame has already cancelled the timers on KeyClr (the platform's
// "back"), so nothing moves after it.
bool HandleSquareKey(FrameRecord* frame, uint16_t key) {
    SquareApp* app = Square(frame);
    GLfixed speed = app->step < 0 ? -app->step : app->step;
    switch (key) {
    case KeyLeft:
        app->step = -speed;
        app->paused = 0;
        return true;
    case KeyRight:
        app->step = speed;
        app->paused = 0;
        return true;
    case KeySelect:
        app->paused = 1;
        return true;
    default:
        return false;
    }
}

}  // namespace
