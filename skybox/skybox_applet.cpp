// skybox_applet.cpp - module side: velkar_03, six PPM faces on a box around a look-at camera.
//
// The frame (frame/applet.cpp) does the events, start-up, teardown and the 1 ms tick; this file
// gives what the skybox does differently, then its scene: loading the faces, drawing the box
// through the fixed-point camera, the camera and turn keys, and giving the textures back.
#include "skybox_applet.h"

#include "frame/fixed_point.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"
#include "frame/texture_setup.h"
#include "skybox/ppm_image.h"
#include "skybox/xxglu.h"

namespace {

SkyboxApp* Skybox(FrameRecord* app) { return static_cast<SkyboxApp*>(app); }
const SkyboxApp* Skybox(const FrameRecord* app) { return static_cast<const SkyboxApp*>(app); }

void SceneStart(FrameRecord* app);
void DrawSkybox(FrameRecord* app);
bool HandleSkyboxKey(FrameRecord* app, uint16_t key);
void ReleaseTextures(FrameRecord* app);

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101E43A;
    t.recordSize = static_cast<int16_t>(sizeof(SkyboxApp));
    t.timerInterval = [](const FrameRecord* app) { return Skybox(app)->frameInterval; };
    t.logsClassCreation = false;
    t.logsEveryEvent = false;
    t.startLine = "[Init] _X_INIT ROUTINE STARTED";
    // Start-up, the first tick, then "initialized".
    t.drawsAtStart = true;
    t.startedLine = "initialized";
    t.stopAnswer = false;
    // Teardown, then the timers cancelled.
    t.suspendTearsDownFirst = true;
    t.repeatsHeldKey = true;
    t.sceneStart = SceneStart;
    t.sceneDraw = DrawSkybox;
    t.sceneRelease = ReleaseTextures;
    // After the frame has cancelled the timers on KeyClr.
    t.handleKey = HandleSkyboxKey;
    return t;
}();

namespace {

constexpr const char* kFaceFiles[FaceCount] = {"skybox_top.ppm",   "skybox_bottom.ppm",
                                               "skybox_left.ppm",  "skybox_right.ppm",
                                               "skybox_front.ppm", "skybox_back.ppm"};

constexpr GLfixed kHalfSize = FixedFromInt(12);  // the box spans -12.0 to 12.0 on every axis
constexpr int32_t kZoomLimit = 7;
constexpr int32_t kPitchLimit = 12;
constexpr int kVertexCount = 24;

// Corners as signs of the half size, with their texture coordinates: four vertices per face.
// On the four sides t = 0 lies at y = +12.0, so the first row of each file is the top edge and
// the images read upright and unmirrored from inside the box.
struct Corner {
    int8_t x, y, z;
    int16_t s, t;
};
constexpr Corner kCorners[kVertexCount] = {
    {-1, -1, +1, 1, 1}, {-1, -1, -1, 0, 1}, {+1, -1, -1, 0, 0}, {+1, -1, +1, 1, 0},  // y = -12
    {-1, +1, +1, 1, 1}, {+1, +1, +1, 0, 1}, {+1, +1, -1, 0, 0}, {-1, +1, -1, 1, 0},  // y = +12
    {-1, -1, -1, 1, 1}, {-1, -1, +1, 0, 1}, {-1, +1, +1, 0, 0}, {-1, +1, -1, 1, 0},  // x = -12
    {+1, -1, +1, 1, 1}, {+1, -1, -1, 0, 1}, {+1, +1, -1, 0, 0}, {+1, +1, +1, 1, 0},  // x = +12
    {-1, -1, +1, 1, 1}, {+1, -1, +1, 0, 1}, {+1, +1, +1, 0, 0}, {-1, +1, +1, 1, 0},  // z = +12
    {+1, -1, -1, 1, 1}, {-1, -1, -1, 0, 1}, {-1, +1, -1, 0, 0}, {+1, +1, -1, 1, 0},  // z = -12
};

// Draw order: the fan's first index and the face whose texture it shows. The side seen on the
// viewer's right from the starting camera is x = -12.0, hence right and left crossed over.
struct Fan {
    uint8_t first;
    SkyboxFace face;
};
constexpr Fan kFans[FaceCount] = {{0, FaceBottom}, {4, FaceTop},    {8, FaceRight},
                                  {12, FaceLeft},  {16, FaceFront}, {20, FaceBack}};

int32_t Clamp(int32_t value, int32_t limit) {
    if (value > limit) return limit;
    if (value < -limit) return -limit;
    return value;
}

// The angle is (turnCounter + yawOffset) degrees in 16.16, which holds -32768..32767. Beyond
// that the counter is brought back by whole turns: the picture goes on turning smoothly instead
// of jumping when the 32-bit angle wraps.
void KeepTurnInRange(SkyboxApp* app) {
    const int64_t sum = static_cast<int64_t>(app->turnCounter) + app->yawOffset;
    if (sum >= -32768 && sum <= 32767) return;
    const int64_t wholeTurns = sum - sum % 360;
    app->turnCounter = static_cast<int32_t>(app->turnCounter - wholeTurns);
}

void LoadTextures(SkyboxApp* app) {
    Helper_DebugPrint("LoadTextures() step=%d\n", 1);
    if (app->texturesLoaded) return;
    app->texturesLoaded = true;
    Helper_DebugPrint("LoadTextures() step=load true\n");
    for (int i = 0; i < FaceCount; ++i) {
        int32_t width = 0;
        int32_t height = 0;
        app->faceImages[i] = ppm_image_load(app->base.shell, kFaceFiles[i], &width, &height);
        // A face whose image did not load keeps its name and parameters, with no image.
        glGenTextures(1, &app->faceTextures[i]);
        BindTextureForUpload(app->faceTextures[i]);  // rows of width x 3 bytes
        if (app->faceImages[i])
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         app->faceImages[i]);
    }
}

void SceneStart(FrameRecord* record) {
    SkyboxApp* app = Skybox(record);
    app->turnCounter = 0;
    app->texturesLoaded = false;  // so that every start-up reads and uploads the six faces
    LoadTextures(app);
    app->autoTurnStep = 1;
    app->keyStep = 1;
    app->autoTurn = true;
    Helper_DebugPrint("[Init] _X_INIT ROUTINE OVER");
}

void DrawSkybox(FrameRecord* record) {
    SkyboxApp* app = Skybox(record);
    glDisable(GL_DEPTH_TEST);  // inside the box each screen point sees one face
    app->frameInterval = 1;
    glShadeModel(GL_FLAT);
    glTexEnvx(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();  // the mode is already the modelview one
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    app->zoom = Clamp(app->zoom, kZoomLimit);
    app->pitch = Clamp(app->pitch, kPitchLimit);
    MatrixFx camera;
    // The pitch counts quarter units; both values are small once clamped.
    xxgluLookAtMatrixFx(&camera, 0, 0, FixedFromInt(app->zoom - 10), 0,
                        app->pitch * (kFixedOne / 4), 0, 0, kFixedOne, 0);
    glMultMatrixx(camera.m);

    KeepTurnInRange(app);
    app->turnAngle = WrappingAdd(FixedFromInt(app->turnCounter), FixedFromInt(app->yawOffset));
    // After the angle is taken: a frame shows the counter from before its own increment.
    if (app->autoTurn) app->turnCounter = WrappingAdd(app->turnCounter, app->autoTurnStep);
    glRotatex(app->turnAngle, 0, kFixedOne, 0);

    // Filled anew every frame from the one half size; a frame allocates nothing.
    GLfixed vertices[kVertexCount * 3];
    GLshort texCoords[kVertexCount * 2];
    GLubyte indices[kVertexCount];
    for (int i = 0; i < kVertexCount; ++i) {
        vertices[3 * i] = kCorners[i].x * kHalfSize;
        vertices[3 * i + 1] = kCorners[i].y * kHalfSize;
        vertices[3 * i + 2] = kCorners[i].z * kHalfSize;
        texCoords[2 * i] = kCorners[i].s;
        texCoords[2 * i + 1] = kCorners[i].t;
        indices[i] = static_cast<GLubyte>(i);
    }

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_SHORT, 0, texCoords);
    glVertexPointer(3, GL_FIXED, 0, vertices);
    for (const Fan& fan : kFans) {
        glBindTexture(GL_TEXTURE_2D, app->faceTextures[fan.face]);
        glDrawElements(GL_TRIANGLE_FAN, 4, GL_UNSIGNED_BYTE, indices + fan.first);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glShadeModel(GL_FLAT);
}

// The skybox's own keys; the keys change the fields without bounds, the next draw clamps.
bool HandleSkyboxKey(FrameRecord* record, uint16_t key) {
    SkyboxApp* app = Skybox(record);
    switch (key) {
    case Key1:  // camera in
        app->zoom = WrappingAdd(app->zoom, app->keyStep);
        return true;
    case Key2:  // camera out
        app->zoom = WrappingAdd(app->zoom, -app->keyStep);
        return true;
    case KeyUp:  // view tilts up
        app->pitch = WrappingAdd(app->pitch, app->keyStep);
        return true;
    case KeyDown:  // view tilts down
        app->pitch = WrappingAdd(app->pitch, -app->keyStep);
        return true;
    case KeyLeft:  // turn by hand: the automatic turn stops
        app->autoTurn = false;
        app->yawOffset = WrappingAdd(app->yawOffset, -app->keyStep);
        return true;
    case KeyRight:
        app->autoTurn = false;
        app->yawOffset = WrappingAdd(app->yawOffset, app->keyStep);
        return true;
    case KeySelect:  // the automatic turn resumes from where it stood
        app->autoTurn = true;
        return true;
    default:  // KeyClr included: the frame has cancelled the timers, the key is not handled
        return false;
    }
}

void ReleaseTextures(FrameRecord* record) {
    SkyboxApp* app = Skybox(record);
    // Names and pointers are cleared as they go, so a second teardown gives nothing back twice.
    for (GLuint& name : app->faceTextures) {
        if (name == 0) continue;
        glDeleteTextures(1, &name);
        name = 0;
    }
    for (unsigned char*& image : app->faceImages) {
        if (!image) continue;
        Helper_Free(image);
        image = nullptr;
    }
}

}  // namespace
