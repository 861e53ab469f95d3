// cube_applet.cpp - module side: velkar_02, the spinning textured cube, on the applet frame.
//
// What the cube does differently from the frame, on one screen: its class and 10 ms ticks, the
// class-creation and per-event logs, a first frame at start and resume, held keys repeated on
// every tick, and its scene hooks (model and textures at start-up, one draw per tick, keys,
// texture release at teardown).
#include "cube/cube.h"
#include "frame/applet.h"
#include "frame/helpers.h"

struct CubeApp : FrameRecord {
    Cube cube;
};

namespace {

CubeApp* CubeOf(FrameRecord* app) { return static_cast<CubeApp*>(app); }
bool HoldsGL(const FrameRecord* app) { return app->target.glService != nullptr; }

int32_t TenMilliseconds(const FrameRecord*) { return 10; }

void StartScene(FrameRecord* app) {
    Cube& cube = CubeOf(app)->cube;
    cube.setup();
    Helper_DebugPrint("%s", "_X_INIT init CUBE");
    cube.load_textures(app->base.shell);
    Helper_DebugPrint("%s", "_X_INIT loaded textures");
    Helper_DebugPrint("%s", "_X_INIT __COMPLETED___");
}

void DrawScene(FrameRecord* app) { CubeOf(app)->cube.draw(); }

// The textures go while the GL service and context are still held; without a GL service (a
// second teardown after a suspend, or a start-up that never acquired it) only the pixels go.
void ReleaseScene(FrameRecord* app) {
    Cube& cube = CubeOf(app)->cube;
    if (HoldsGL(app)) {
        cube.release_textures();
    } else {
        cube.free_images();
    }
}

// The frame has already cancelled the timers on KeyClr. The cube deletes its textures on that
// key, which must not reach a GL service the applet does not hold; the answer is the cube's.
bool HandleCubeKey(FrameRecord* app, uint16_t key) {
    if (key == KeyClr && !HoldsGL(app)) return false;
    return CubeOf(app)->cube.handle_key(key);
}

}  // namespace

static_assert(sizeof(CubeApp) <= 0x7FFF, "the platform takes the record size as 16 bits");

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101E37B;
    t.recordSize = static_cast<int16_t>(sizeof(CubeApp));
    t.timerInterval = TenMilliseconds;
    t.logsClassCreation = true;
    t.logsEveryEvent = true;
    t.startLine = "_X_INIT ROUTINE STARTED";
    t.drawsAtStart = true;
    t.stopAnswer = true;
    t.suspendLine = "suspend called";
    t.resumeLine = "resume called";
    t.repeatsHeldKey = true;
    t.sceneStart = StartScene;
    t.sceneDraw = DrawScene;
    t.sceneRelease = ReleaseScene;
    t.handleKey = HandleCubeKey;
    return t;
}();
