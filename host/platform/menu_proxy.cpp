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
int MenuAddItem(Menu* self, const MenuItemRecord* item) {
    // The item's image object is never drawn from (resource images are), but it must still be
    // an object the applet holds.
    if (item && item->itemImage &&
        !HostMenu::Of(self)->ledger->liveArgument(item->itemImage, "Menu_AddItem", ServiceCaller()))
        return StatusFailure;
    return Menu_AddItem(Real(self), item);
}
int MenuEnableCommand(Menu* self, int enable) { return Menu_EnableCommand(Real(self), enable); }

constexpr char kHandleEvent[] = "Menu_HandleEvent";
constexpr char kSetActive[] = "Menu_SetActive";
constexpr char kSetRect[] = "Menu_SetRect";
constexpr char kSetTitle[] = "Menu_SetTitle";
constexpr char kAddItem[] = "Menu_AddItem";
constexpr char kEnableCommand[] = "Menu_EnableCommand";

// Menu_HandleEvent answers "handled" (0: not); the others a status.
template <bool kLive>
constexpr MenuOps kMenuOps = {
    kLive ? HostMenu::kObjectOps : HostMenu::kDeadObjectOps,
    Operation<HostMenu, MenuHandleEvent, kHandleEvent, 0>::Entry<kLive>,
    Operation<HostMenu, MenuSetActive, kSetActive, StatusFailure>::Entry<kLive>,
    Operation<HostMenu, MenuSetRect, kSetRect, StatusFailure>::Entry<kLive>,
    Operation<HostMenu, MenuSetTitle, kSetTitle, StatusFailure>::Entry<kLive>,
    Operation<HostMenu, MenuAddItem, kAddItem, StatusFailure>::Entry<kLive>,
    Operation<HostMenu, MenuEnableCommand, kEnableCommand, StatusFailure>::Entry<kLive>};

}  // namespace

int CreateMenuProxy(Ledger& ledger, MenuHost& host, void** out) {
    void* real = nullptr;
    int status = CreateMenuControl(host, &real);
    if (status != StatusSuccess || !real) return status != StatusSuccess ? status : StatusFailure;
    *out = HostMenu::Make(&kMenuOps<true>, &kMenuOps<false>, ledger, ClsMenuCtl, "menu control", 0,
                          static_cast<Menu*>(real));
    return StatusSuccess;
}

}  // namespace host
