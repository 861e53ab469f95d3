// loaded_module.cpp - test side: loading a built module with dlopen.
#include "loaded_module.h"

#include <dlfcn.h>

namespace velkar::test {

// Loads a module library, obtains its module object through AEEMod_Load and turns a test's
// requests into module and applet calls. The constructor stops at the first step that fails and
// leaves the reason in error_. Applets have to be released before this object goes, because the
// destructor drops the module and then unmaps the library, code included.
LoadedModule::LoadedModule(FakePlatform& platform, const std::string& path) : platform_(platform) {
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = dlerror();
        return;
    }
    load_ = reinterpret_cast<AEEModLoadFunc>(dlsym(handle_, "AEEMod_Load"));
    if (!load_) {
        error_ = "no AEEMod_Load in " + path;
        return;
    }
    int status = load_(platform_.shell(), platform_.helpers(), &module_);
    if (status != StatusSuccess) error_ = "AEEMod_Load answered " + std::to_string(status);
}

LoadedModule::~LoadedModule() {
    // Released before dlclose, since dropping the last reference may run code inside the library.
    if (module_) Object_Release(module_);
    if (handle_) dlclose(handle_);
}

void* LoadedModule::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

AppletBase* LoadedModule::create(ClassId cls, int* status) {
    void* applet = nullptr;
    int s = Module_CreateInstance(module_, platform_.shell(), cls, &applet);
    if (status) *status = s;
    return s == StatusSuccess ? static_cast<AppletBase*>(applet) : nullptr;
}

bool LoadedModule::event(AppletBase* applet, uint16_t code, uint16_t word, uint32_t dword) {
    return Applet_HandleEvent(applet, code, word, dword) != 0;
}

std::pair<bool, bool> LoadedModule::press(AppletBase* applet, uint16_t key) {
    bool pressed = event(applet, EvtKeyPress, key);
    bool keyed = event(applet, EvtKey, key);
    return {pressed, keyed};
}

void LoadedModule::release(AppletBase*& applet) {
    if (applet) Object_Release(applet);
    // Nulling the caller's own pointer makes a second release of that variable do nothing.
    applet = nullptr;
}

}  // namespace velkar::test
