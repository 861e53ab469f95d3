// loaded_module.h - test side: a built applet module loaded into the test process.
//
// dlopens the module (local symbols), calls AEEMod_Load with the fake platform's shell and
// helper table, and creates, drives and releases applets through the module object. The module
// is unloaded when the LoadedModule goes, so every test starts with fresh module-wide state.
#pragma once

#include <string>

#include "fake_platform.h"

namespace velkar::test {

class LoadedModule {
  public:
    LoadedModule(FakePlatform& platform, const std::string& path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::string& error() const { return error_; }
    Module* module() const { return module_; }
    AEEModLoadFunc loadFunction() const { return load_; }
    void* symbol(const char* name) const;

    // Module_CreateInstance for the class; null (and *status nonzero) when refused.
    AppletBase* create(ClassId cls, int* status = nullptr);
    // Applet_HandleEvent, answered as a boolean.
    bool event(AppletBase* applet, uint16_t code, uint16_t word = 0, uint32_t dword = 0);
    // The platform's key press: EvtKeyPress, then EvtKey; answers of both.
    std::pair<bool, bool> press(AppletBase* applet, uint16_t key);
    // Drop the platform's reference to the applet (at the last one the free hook runs).
    void release(AppletBase*& applet);

  private:
    FakePlatform& platform_;
    void* handle_ = nullptr;
    AEEModLoadFunc load_ = nullptr;
    Module* module_ = nullptr;
    std::string error_;
};

}  // namespace velkar::test
