// triangle_applet.cpp - module side: velkar_01, the triangle applet, on top of the frame.
//
// The table below is the whole of how the triangle differs from the frame; the routines after
// it are the menu, the run states (MenuClosed, MenuShown, Drawing) and the triangle scene.
#include "triangle_applet.h"

#include "frame/fixed_point.h"
#include "frame/gl_binding.h"

namespace {

TriangleApp* Triangle(FrameRecord* app) { return static_cast<TriangleApp*>(app); }
const TriangleApp* Triangle(const FrameRecord* app) { return static_cast<const TriangleApp*>(app); }

void SetMenuActive(TriangleApp* app, bool active) {
    if (app->menu) Menu_SetActive(app->menu, active);
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101D5E6;
    t.recordSize = sizeof(TriangleApp);
    t.timerInterval = [](const FrameRecord*) -> int32_t { return 1; };
    t.startLine = "_X_INIT ROUTINE STARTED";
    // The menu shows; no frame, no timer until its item is chosen.
    t.drawsAtStart = false;
    t.stopAnswer = false;
    t.suspendLine = "Suspend Called";
    t.resumeLine = "Resume Called";
    t.repeatsHeldKey = false;
    t.afterServices = [](FrameRecord* app) {
        TriangleApp* tri = Triangle(app);
        tri->menu = nullptr;
        BuildMenu(tri, tri->target.bitmapWidth, tri->target.bitmapHeight);
    };
    t.sceneStart = [](FrameRecord* app) {
        SetMenuActive(Triangle(app), true);
        Triangle(app)->runState = MenuShown;
    };
    t.sceneDraw = [](FrameRecord* app) {
        if (Triangle(app)->runState == Drawing) DrawTriangle(Triangle(app));
    };
    t.releaseOwnServices = [](FrameRecord* app) {
        TriangleApp* tri = Triangle(app);
        if (!tri->menu) return;
        Object_Release(tri->menu);
        tri->menu = nullptr;
    };
    t.handleKey = [](FrameRecord* app, uint16_t key) {
        return TriangleHandleKey(Triangle(app), key);
    };
    // The platform's own EvtKey reaches the menu only while it is closed.
    t.takesKeyEvents = [](const FrameRecord* app) { return Triangle(app)->runState == MenuClosed; };
    // Without a menu (its creation failed) nothing handles the key: answered false.
    t.passKeyOn = [](FrameRecord* app, uint16_t key, uint32_t dword) {
        Menu* menu = Triangle(app)->menu;
        return menu ? Menu_HandleEvent(menu, EvtKey, key, dword) != 0 : false;
    };
    t.handleCommand = [](FrameRecord* app, uint16_t itemId) {
        return HandleCommand(Triangle(app), itemId);
    };
    t.beforeSuspend = [](FrameRecord* app) { SetMenuActive(Triangle(app), false); };
    t.afterResume = [](FrameRecord* app) { SetMenuActive(Triangle(app), true); };
    return t;
}();

bool BuildMenu(TriangleApp* app, uint32_t width, uint32_t height) {
    if (!app->menu) {
        void* object = nullptr;
        if (Shell_CreateInstance(app->base.shell, ClsMenuCtl, &object) != StatusSuccess || !object)
            return false;
        app->menu = static_cast<Menu*>(object);
    }
    // The whole screen; a side beyond 16 bits keeps its low 16 bits.
    MenuRect rect = {0, 0, static_cast<int16_t>(static_cast<uint16_t>(width)),
                     static_cast<int16_t>(static_cast<uint16_t>(height))};
    Menu_SetRect(app->menu, &rect);
    Menu_SetTitle(app->menu, "velkar_01.bar", 10, nullptr);
    MenuItemRecord item = {};
    item.itemText = nullptr;  // text and image come from the resource file
    item.itemImage = nullptr;
    item.imageResFile = "velkar_01.bar";
    item.textResFile = "velkar_01.bar";
    item.textResId = 11;
    item.font = 0x8000;
    item.imageResId = 5001;
    item.itemId = kTriangleItemId;
    item.itemData = 0;
    Menu_AddItem(app->menu, &item);
    Menu_EnableCommand(app->menu, true);
    return true;
}

bool TriangleHandleKey(TriangleApp* app, uint16_t key) {
    if (key != KeyClr) return true;
    if (app->runState == Drawing) {
        // Back to the menu; the key ends here and goes to no menu.
        app->runState = MenuShown;
        SetMenuActive(app, true);
        return false;
    }
    app->runState = MenuClosed;
    SetMenuActive(app, false);
    return true;
}

bool HandleCommand(TriangleApp* app, uint16_t itemId) {
    if (itemId != kTriangleItemId) return false;
    app->runState = Drawing;
    SetMenuActive(app, false);
    FrameTick(static_cast<FrameRecord*>(app));  // the first triangle at once; it arms the timer
    return true;
}

void DrawTriangle(TriangleApp*) {
    constexpr GLfixed s = FixedFromInt(2);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    glLoadIdentity();
    glTranslatex(0, 0, FixedFromInt(-15));
    // Built afresh in this frame's own storage: cyan, magenta and red corners, wound
    // counter-clockwise as the camera sees them.
    const GLfixed vertices[9] = {-s, -s, s, s, -s, s, -s, s, s};
    const GLfixed colours[12] = {
        0,         kFixedOne, kFixedOne, 0,  // cyan
        kFixedOne, 0,         kFixedOne, 0,  // magenta
        kFixedOne, 0,         0,         0,  // red
    };
    const GLubyte indices[3] = {0, 1, 2};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FIXED, 0, vertices);
    glColorPointer(4, GL_FIXED, 0, colours);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_BYTE, indices);
    glPopMatrix();
}
