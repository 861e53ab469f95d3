/*
 * platform.h - the plug-in boundary between an applet module and the handset platform.
 *
 * Plain C, included by both sides: the modules (frame/, triangle/, cube/, skybox/) and the
 * platform stand-in (host/). Every service object is a struct whose first field points to its
 * table of operations; every table starts with AddRef and Release, so any object can be given
 * back with Object_Release. The named operations below are small inline wrappers that call
 * through the table with the object first. Nothing of SDL, libpng or Mesa's loader appears here;
 * the Khronos headers give only the GL and EGL types and prototypes.
 */
#ifndef VELKAR_FRAME_PLATFORM_H
#define VELKAR_FRAME_PLATFORM_H

/* Native display, window and pixmap are plain pointers on both sides of the boundary. */
#ifndef EGL_NO_PLATFORM_SPECIFIC_TYPES
#define EGL_NO_PLATFORM_SPECIFIC_TYPES
#endif

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------
 * Identifiers, statuses, events and keys
 * ------------------------------------------------------------------------------------------- */

typedef uint32_t ClassId;

/* Status of a platform call: 0 is success, anything else a failure. */
enum { StatusSuccess = 0, StatusFailure = 1, StatusNoMemory = 2 };

enum {
    ClsDisplay = 0x01001001,
    ClsFileMgr = 0x01001003,
    ClsMenuCtl = 0x01003100,
    ClsGLService = 0x01014BC3,
    ClsEGLService = 0x01014BC4,
    IidNativeWindow = 0x01001045 /* interface of the device bitmap */
};

enum {
    EvtAppStart = 0x0000,
    EvtAppStop = 0x0001,
    EvtAppSuspend = 0x0002,
    EvtAppResume = 0x0003,
    EvtKey = 0x0100,        /* word: key code; long: passed on to the menu */
    EvtKeyPress = 0x0101,   /* word: key code; long: passed on to the menu */
    EvtKeyRelease = 0x0102, /* word: key code */
    EvtCommand = 0x0200,    /* word: menu item id */
    Evt0405 = 0x0405
};

/* Keypad codes. The digits run from Key0 = 0xE021 to Key9 = 0xE02A. */
enum {
    Key0 = 0xE021,
    Key1 = 0xE022,
    Key2 = 0xE023,
    Key3 = 0xE024,
    Key4 = 0xE025,
    Key5 = 0xE026,
    Key6 = 0xE027,
    Key7 = 0xE028,
    Key8 = 0xE029,
    Key9 = 0xE02A,
    KeyStar = 0xE02B,
    KeyPound = 0xE02C,
    KeyClr = 0xE030,
    KeyUp = 0xE031,
    KeyDown = 0xE032,
    KeyLeft = 0xE033,
    KeyRight = 0xE034,
    KeySelect = 0xE035
};

/* ---------------------------------------------------------------------------------------------
 * Service objects
 * ------------------------------------------------------------------------------------------- */

typedef struct Object Object;
typedef struct ObjectOps {
    uint32_t (*AddRef)(Object* self);
    uint32_t (*Release)(Object* self);
} ObjectOps;
struct Object {
    const ObjectOps* ops;
};

/* Every service object can be seen as an Object: its table starts with AddRef and Release. */
static inline uint32_t Object_AddRef(void* object) {
    Object* o = (Object*)object;
    return o->ops->AddRef(o);
}
static inline uint32_t Object_Release(void* object) {
    Object* o = (Object*)object;
    return o->ops->Release(o);
}

typedef void (*TimerCallback)(void* user);

typedef struct Shell Shell;
typedef struct ShellOps {
    ObjectOps object;
    int (*CreateInstance)(Shell* self, ClassId cls, void** out);
    int (*SetTimer)(Shell* self, int32_t ms, TimerCallback callback, void* user);
    /* A null callback cancels every pending timer of the user pointer. */
    int (*CancelTimer)(Shell* self, TimerCallback callback, void* user);
} ShellOps;
struct Shell {
    const ShellOps* ops;
};

typedef struct Bitmap Bitmap;
typedef struct BitmapInfo {
    uint32_t width;  /* pixels */
    uint32_t height; /* pixels */
    uint32_t depth;  /* bits per pixel */
} BitmapInfo;
typedef struct BitmapOps {
    ObjectOps object;
    int (*QueryInterface)(Bitmap* self, ClassId iid, void** out);
    int (*GetInfo)(Bitmap* self, BitmapInfo* info, int32_t infoSize);
} BitmapOps;
struct Bitmap {
    const BitmapOps* ops;
};

typedef struct Display Display;
typedef struct DisplayOps {
    ObjectOps object;
    int (*GetDeviceBitmap)(Display* self, Bitmap** out);
} DisplayOps;
struct Display {
    const DisplayOps* ops;
};

/* The device bitmap's native window: what EGL wraps as the window surface. */
typedef struct NativeWindow NativeWindow;
typedef struct NativeWindowOps {
    ObjectOps object;
} NativeWindowOps;
struct NativeWindow {
    const NativeWindowOps* ops;
};

typedef struct File File;
typedef struct FileOps {
    ObjectOps object;
    /* Reads up to count bytes; answers the number of bytes read (0 at end of file). */
    int32_t (*Read)(File* self, void* buffer, uint32_t count);
} FileOps;
struct File {
    const FileOps* ops;
};

enum { FileModeRead = 1 };

typedef struct FileMgr FileMgr;
typedef struct FileMgrOps {
    ObjectOps object;
    /* Answers a referenced file, or null when the name cannot be opened in that mode. */
    File* (*OpenFile)(FileMgr* self, const char* name, int mode);
} FileMgrOps;
struct FileMgr {
    const FileMgrOps* ops;
};

/* Menu control. Texts are wide (16-bit) characters; images and texts may come from a resource
 * file instead, named by file and resource id. */
typedef uint16_t WideChar;

typedef struct MenuRect {
    int16_t x, y, width, height;
} MenuRect;

typedef struct MenuItemRecord {
    const WideChar* itemText; /* none: text from the resource file */
    Object* itemImage;        /* none: image from the resource file */
    const char* imageResFile; /* NUL-terminated file name */
    const char* textResFile;  /* NUL-terminated file name */
    uint16_t textResId;
    uint16_t font;
    uint16_t imageResId;
    uint16_t itemId; /* sent back in EvtCommand when chosen */
    uint32_t itemData;
} MenuItemRecord;

typedef struct Menu Menu;
typedef struct MenuOps {
    ObjectOps object;
    int (*HandleEvent)(Menu* self, uint16_t code, uint16_t word, uint32_t dword);
    int (*SetActive)(Menu* self, int active);
    int (*SetRect)(Menu* self, const MenuRect* rect);
    int (*SetTitle)(Menu* self, const char* resFile, uint16_t resId, const WideChar* text);
    int (*AddItem)(Menu* self, const MenuItemRecord* item);
    int (*EnableCommand)(Menu* self, int enable);
} MenuOps;
struct Menu {
    const MenuOps* ops;
};

/* ---------------------------------------------------------------------------------------------
 * GL and EGL services: add-ref and release (as every object), one unused slot, then one
 * operation per entry point in the order of gl_entry_points.def. The entry-point operations take
 * no object: each receives exactly the arguments of its entry point.
 * ------------------------------------------------------------------------------------------- */

typedef struct GLService GLService;
typedef struct GLServiceOps {
    ObjectOps object;
    void* reserved;
#define VELKAR_GL_ENTRY(ret, name, params, args) ret(GL_APIENTRY* name) params;
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
} GLServiceOps;
struct GLService {
    const GLServiceOps* ops;
};

typedef struct EGLService EGLService;
typedef struct EGLServiceOps {
    ObjectOps object;
    void* reserved;
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) ret(EGLAPIENTRY* name) params;
#include "gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
} EGLServiceOps;
struct EGLService {
    const EGLServiceOps* ops;
};

/* ---------------------------------------------------------------------------------------------
 * Helper functions: handed to AEEMod_Load and kept module-wide. They take no object.
 * ------------------------------------------------------------------------------------------- */

typedef struct HelperFuncs {
    void (*DebugPrint)(const char* format, ...);
    /* A zero-filled block, or null. file and line tag the block (the allocation's source). */
    void* (*Malloc)(uint32_t size, const char* file, int line);
    void (*Free)(void* block);
    void* (*MemCopy)(void* destination, const void* source, uint32_t count);
} HelperFuncs;

/* ---------------------------------------------------------------------------------------------
 * Module and applet glue
 * ------------------------------------------------------------------------------------------- */

typedef struct Module Module;
typedef struct AppletBase AppletBase;

typedef struct ModuleOps {
    ObjectOps object;
    int (*CreateInstance)(Module* self, Shell* shell, ClassId cls, void** out);
    void (*FreeResources)(Module* self); /* does nothing */
} ModuleOps;
struct Module {
    const ModuleOps* ops;
};

typedef int (*AppletEventHandler)(AppletBase* applet, uint16_t code, uint16_t word, uint32_t dword);
typedef void (*AppletFreeHook)(AppletBase* applet);

typedef struct AppletOps {
    ObjectOps object;
    int (*HandleEvent)(AppletBase* self, uint16_t code, uint16_t word, uint32_t dword);
} AppletOps;

/* Head of every applet record, filled by AEEApplet_New; the applet's own fields follow it. */
struct AppletBase {
    const AppletOps* ops;
    ClassId cls;
    uint32_t refs;
    Shell* shell;
    Module* module;
    Display* display;
    AppletEventHandler handleEvent;
    AppletFreeHook freeHook;
};

/* The one symbol a module exports for the platform, besides the graphics entry points. */
typedef int (*AEEModLoadFunc)(Shell* shell, const HelperFuncs* helpers, Module** out);

/* ---------------------------------------------------------------------------------------------
 * Named operations
 * ------------------------------------------------------------------------------------------- */

static inline int Shell_CreateInstance(Shell* s, ClassId cls, void** out) {
    return s->ops->CreateInstance(s, cls, out);
}
static inline int Shell_SetTimer(Shell* s, int32_t ms, TimerCallback cb, void* user) {
    return s->ops->SetTimer(s, ms, cb, user);
}
static inline int Shell_CancelTimer(Shell* s, TimerCallback cb, void* user) {
    return s->ops->CancelTimer(s, cb, user);
}
static inline int Display_GetDeviceBitmap(Display* d, Bitmap** out) {
    return d->ops->GetDeviceBitmap(d, out);
}
static inline int Bitmap_QueryInterface(Bitmap* b, ClassId iid, void** out) {
    return b->ops->QueryInterface(b, iid, out);
}
static inline int Bitmap_GetInfo(Bitmap* b, BitmapInfo* info, int32_t size) {
    return b->ops->GetInfo(b, info, size);
}
static inline File* FileMgr_OpenFile(FileMgr* m, const char* name, int mode) {
    return m->ops->OpenFile(m, name, mode);
}
static inline int32_t File_Read(File* f, void* buffer, uint32_t count) {
    return f->ops->Read(f, buffer, count);
}
static inline int Menu_HandleEvent(Menu* m, uint16_t code, uint16_t word, uint32_t dword) {
    return m->ops->HandleEvent(m, code, word, dword);
}
static inline int Menu_SetActive(Menu* m, int active) { return m->ops->SetActive(m, active); }
static inline int Menu_SetRect(Menu* m, const MenuRect* r) { return m->ops->SetRect(m, r); }
static inline int Menu_SetTitle(Menu* m, const char* file, uint16_t id, const WideChar* text) {
    return m->ops->SetTitle(m, file, id, text);
}
static inline int Menu_AddItem(Menu* m, const MenuItemRecord* item) {
    return m->ops->AddItem(m, item);
}
static inline int Menu_EnableCommand(Menu* m, int enable) {
    return m->ops->EnableCommand(m, enable);
}
static inline int Module_CreateInstance(Module* m, Shell* shell, ClassId cls, void** out) {
    return m->ops->CreateInstance(m, shell, cls, out);
}
static inline int Applet_HandleEvent(AppletBase* a, uint16_t code, uint16_t word, uint32_t dword) {
    return a->ops->HandleEvent(a, code, word, dword);
}

#ifdef __cplusplus
}
#endif

#endif /* VELKAR_FRAME_PLATFORM_H */
