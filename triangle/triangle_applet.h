// triangle_applet.h - module side: the record and routines of velkar_01, the triangle applet.
//
// A start menu from velkar_01.bar; choosing its one item draws a smooth-shaded triangle on
// every tick; KeyClr while drawing brings the menu back, KeyClr while it shows closes it.
#pragma once

#include "frame/applet.h"

// Run states of the applet.
enum : int32_t { MenuClosed = 0, MenuShown = 1, Drawing = 2 };

// The menu item's id, sent back by the menu in EvtCommand.
constexpr uint16_t kTriangleItemId = 11;

struct TriangleApp : FrameRecord {
    int32_t runState;  // MenuClosed, MenuShown or Drawing; kept across a suspend
    Menu* menu;        // the start menu, or none; every menu operation is skipped while none
};

// Create (if none) and fill the menu: rectangle, title, the one item, commands on.
bool BuildMenu(TriangleApp* app, uint32_t width, uint32_t height);
// The triangle's part of key handling; the frame has already cancelled the timers on KeyClr.
bool TriangleHandleKey(TriangleApp* app, uint16_t key);
bool HandleCommand(TriangleApp* app, uint16_t itemId);
void DrawTriangle(TriangleApp* app);
