// module_glue.cpp - module side: AEEMod_Load, the module object and the applet object.
#include "module_glue.h"

#include "helpers.h"

const HelperFuncs* moduleHelpers = nullptr;

namespace {

struct ModuleObject {
    Module base;
    uint32_t refs;
    Shell* shell;
};

uint32_t ModuleAddRef(Object* self) { return ++reinterpret_cast<ModuleObject*>(self)->refs; }

uint32_t ModuleRelease(Object* self) {
    auto* module = reinterpret_cast<ModuleObject*>(self);
    if (--module->refs > 0) return module->refs;
    Object_Release(module->shell);
    Helper_Free(module);
    return 0;
}

int ModuleCreateInstance(Module* self, Shell* shell, ClassId cls, void** out) {
    return AEEClsCreateInstance(cls, shell, self, out);
}

void ModuleFreeResources(Module*) {}

const ModuleOps kModuleOps = {
    {ModuleAddRef, ModuleRelease}, ModuleCreateInstance, ModuleFreeResources};

uint32_t AppletAddRef(Object* self) { return ++reinterpret_cast<AppletBase*>(self)->refs; }

// At the last reference: the free hook runs while shell, module and display are still held,
// then they and the record go. The applet's timers are cancelled first, so that no timer
// callback can ever reach the freed record, whatever the platform does with its timers.
uint32_t AppletRelease(Object* self) {
    auto* applet = reinterpret_cast<AppletBase*>(self);
    if (--applet->refs > 0) return applet->refs;
    Shell* shell = applet->shell;
    Shell_CancelTimer(shell, nullptr, applet);
    if (applet->freeHook) applet->freeHook(applet);
    if (applet->display) Object_Release(applet->display);
    Object_Release(applet->module);
    Helper_Free(applet);
    Object_Release(shell);
    return 0;
}

int AppletHandleEvent(AppletBase* self, uint16_t code, uint16_t word, uint32_t dword) {
    return self->handleEvent(self, code, word, dword);
}

const AppletOps kAppletOps = {{AppletAddRef, AppletRelease}, AppletHandleEvent};

}  // namespace

extern "C" int AEEMod_Load(Shell* shell, const HelperFuncs* helpers, Module** out) {
    if (!shell || !out) return StatusFailure;
    *out = nullptr;
    if (!helpers) return StatusFailure;
    moduleHelpers = helpers;
    auto* module = static_cast<ModuleObject*>(Helper_Malloc(sizeof(ModuleObject)));
    if (!module) return StatusNoMemory;
    module->base.ops = &kModuleOps;
    module->refs = 1;
    module->shell = shell;
    Object_AddRef(shell);
    *out = &module->base;
    return StatusSuccess;
}

bool AEEApplet_New(int16_t recordSize, ClassId cls, Shell* shell, Module* module, AppletBase** out,
                   AppletEventHandler handler, AppletFreeHook freeHook) {
    // A record too small for its own head would be written past its end.
    if (recordSize < static_cast<int16_t>(sizeof(AppletBase)) || !out) return false;
    *out = nullptr;
    if (!shell || !module) return false;
    auto* applet = static_cast<AppletBase*>(Helper_Malloc(static_cast<uint32_t>(recordSize)));
    if (!applet) return false;
    applet->ops = &kAppletOps;
    applet->cls = cls;
    applet->refs = 1;
    applet->shell = shell;
    applet->module = module;
    applet->handleEvent = handler;
    applet->freeHook = freeHook;
    void* display = nullptr;
    if (Shell_CreateInstance(shell, ClsDisplay, &display) != StatusSuccess || !display) {
        Helper_Free(applet);
        return false;
    }
    applet->display = static_cast<Display*>(display);
    Object_AddRef(shell);
    Object_AddRef(module);
    *out = applet;
    return true;
}
