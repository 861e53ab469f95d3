// module_loader.cpp - host side: dlopen, AEEMod_Load, Module_CreateInstance and the way back.
#include "host/session/module_loader.h"

#include <link.h>

#include "host/session/stray_threads.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>

#include "host/session/module_check.h"
#include "host/session/session_impl.h"

namespace host {

namespace {

std::string Hex(ClassId cls) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", cls);
    return buffer;
}

}  // namespace

bool LoadApplet(Session::Impl& s, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = "velkar: " + text;
        UnloadModule(s);
        return false;
    };
    struct stat st;
    if (stat(s.app.modulePath.c_str(), &st) != 0)
        return fail("no module " + s.app.modulePath + "; build it first (cmake --build build)");
    // A cut, foreign or special file would fault or block inside dlopen.
    if (!CheckModuleFile(s.app.modulePath, error)) {
        UnloadModule(s);
        return false;
    }
    // Local symbols: the module's own GL and EGL entry points must not stand in for Mesa's.
    s.library = dlopen(s.app.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!s.library) {
        const char* why = dlerror();
        return fail("cannot load " + s.app.modulePath + ": " + (why ? why : "unknown error"));
    }
    auto load = reinterpret_cast<AEEModLoadFunc>(dlsym(s.library, "AEEMod_Load"));
    if (!load) return fail(s.app.modulePath + " has no AEEMod_Load; it is not an applet module");
    Module* module = nullptr;
    int status;
    {
        ScopedCall scope(s);
        status = load(s.shell.shell(), &HostHelpers(), &module);
    }
    if (status != StatusSuccess || !module)
        return fail("AEEMod_Load of " + s.app.modulePath + " failed with status " +
                    std::to_string(status));
    s.module = module;
    void* applet = nullptr;
    {
        ScopedCall scope(s);
        status = Module_CreateInstance(s.module, s.shell.shell(), s.app.classId, &applet);
    }
    if (status != StatusSuccess || !applet)
        return fail(s.app.modulePath + " refused class " + Hex(s.app.classId) + " (status " +
                    std::to_string(status) + "); check the class in the app's manifest.txt");
    s.applet = static_cast<AppletBase*>(applet);
    return true;
}

uint32_t ReleaseApplet(Session::Impl& s) {
    if (!s.applet) return 0;
    uint32_t left;
    {
        ScopedCall scope(s);
        left = Object_Release(s.applet);
    }
    s.applet = nullptr;
    return left;
}

std::vector<pid_t> UnloadModule(Session::Impl& s) {
    std::vector<pid_t> strays;
    if (s.module) {
        ScopedCall scope(s);
        Object_Release(s.module);
        s.module = nullptr;
    }
    // A thread of the module's own still in its code: the code stays where it is.
    link_map* map = nullptr;
    if (s.library && dlinfo(s.library, RTLD_DI_LINKMAP, &map) == 0 && map)
        strays = ThreadsInCode(CodeOf(map->l_addr));
    if (!strays.empty()) {
        s.library = nullptr;  // never closed
        return strays;
    }
    if (s.library) {
        ScopedCall scope(s);  // a module's static destructors may still print
        dlclose(s.library);
        s.library = nullptr;
    }
    return strays;
}

}  // namespace host
