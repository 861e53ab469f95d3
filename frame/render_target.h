// render_target.h - module side: the screen surface an applet draws on, and its services.
//
// AcquireServices creates the GL, EGL and file-manager services and takes the device bitmap;
// InitEGL wraps the bitmap's native window in an EGL window surface and makes a context current
// on it; InitGLDefaults sets the state every scene starts from; ReleaseServices gives it all
// back in a fixed order. Every reference is cleared as it is given back and every absent one is
// skipped, so the teardown may run on a half-built record and may run twice.
#pragma once

#include "platform.h"

struct FrameRecord;

struct RenderTarget {
    Bitmap* deviceBitmap;
    uint32_t bitmapWidth;   // pixels
    uint32_t bitmapHeight;  // pixels
    uint32_t bitmapDepth;   // third word of the bitmap information; never read
    FileMgr* fileMgr;       // held for the applet's lifetime, used by no applet step
    GLService* glService;
    EGLService* eglService;
    EGLDisplay eglDisplay;
    EGLSurface eglSurface;
    EGLContext eglContext;
};

// True when all five service steps succeeded. On a failure after the EGL service, the whole
// teardown (FreeApplet) has run; on an earlier one, what was created stays held.
bool AcquireServices(FrameRecord* app);
// True when the surface and the context exist and are current. Gives nothing back on failure.
bool InitEGL(FrameRecord* app);
// True when GL reports no error after setting the default state.
bool InitGLDefaults(FrameRecord* app);
// Device bitmap, file manager, the module's own services, EGL shutdown, EGL and GL service.
void ReleaseServices(FrameRecord* app);
