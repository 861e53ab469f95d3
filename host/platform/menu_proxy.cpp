// menu_proxy.cpp - host side: the module's menu control object, forwarding to the real one.
//
// Shell_CreateInstance(ClsMenuCtl) has the menu control (menu_control.cpp) make the real
// control and hands the module a host object that forwards every operation to it. The host thus
// counts the module's references like those of any other platform object, and gives the real
// control back when the last one goes.
#include "host/platform/menu_host.h"
#include "host/platform/service_object.h"

namespace host {

namespace {

struct MenuProxyState {
    Menu* real;  // one reference, the proxy's
    ~MenuProxyState() { Object_Release(real); }
};
using HostMenu = HostObject<Menu, MenuProxyState>;

Menu* Real(Menu* self) { return HostMenu::Of(self)->state.real; }

int MenuHandleEvent(Menu* self, uint16_t code, uint16_t word, uint32_t dword) {
    return Menu_HandleEvent(Real(self), code, word, dword);
}
int MenuSetActive(Menu* self, int active) { return Menu_SetActive(Real(self), active); }
int MenuSetRect(Menu* self, const MenuRect* rect) { return Menu_SetRect(Real(self), rect); }
int MenuSetTitle(Menu* self, const char* file, uint16_t id, const WideChar* text) {
    return Menu_SetTitle(Real(self), file, id, text);
}
int MenuAddItem(Menu* self, const MenuItemRecord* item) { return Menu_AddItem(Real(self), item); }
int MenuEnableCommand(Menu* self, int enable) { return Menu_EnableCommand(Real(self), enable); }

const MenuOps kMenuOps = {HostMenu::kObjectOps, MenuHandleEvent,   MenuSetActive, MenuSetRect,
                          MenuSetTitle,         MenuAddItem,       MenuEnableCommand};

}  // namespace

int CreateMenuProxy(Ledger& ledger, MenuHost& host, void** out) {
    void* real = nullptr;
    int status = CreateMenuControl(host, &real);
    if (status != StatusSuccess || !real) return status != StatusSuccess ? status : StatusFailure;
    *out = HostMenu::Make(&kMenuOps, ledger, ClsMenuCtl, "menu control", 0, static_cast<Menu*>(real));
    return StatusSuccess;
}

}  // namespace host
