// plugin_entry.cpp - host side: the window plug-in's entry point, the table the program calls.
#include "host/presenters/window/window_keys.h"
#include "host/presenters/window_plugin.h"

namespace {

const host::WindowPluginTable kTable = {
    host::kWindowPluginVersion,
    host::WindowPresenterAvailable,
    host::CreateWindowPresenter,
    host::RunHomeScreen,
    host::KeyboardKeyNameKnown,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::WindowPluginTable*
velkar_window_plugin(void) {
    return &kTable;
}
