// menu_proxy.cpp - host side: the module's menu control object, forwarding to the real one.
#include "host/menu_proxy.h"

#include "host/host_object.h"
#include "host/session_impl.h"

namespace host {

namespace {

// iface sits first so that the Menu pointer the module holds is also the address of the whole
// HostMenu; Real depends on this to get from one to the other.
struct HostMenu {
    Menu iface;
    ObjectCore core;
    Session::Impl* session;
    Menu* real;  // one reference, the proxy's
    // Runs at the module's last release, or from the ledger when the session ends with the proxy
    // still entered. The entry goes first, because the ledger holds the address of core.refs
    // inside this memory.
    static void Destroy(HostMenu* m) {
        m->session->ledger.removeObject(m->core.ledgerId);
        Object_Release(m->real);
        delete m;
    }
};

Menu* Real(Menu* self) { return ObjectOf<HostMenu>(self)->real; }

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

// The first two entries count in the proxy's own core and are not forwarded: if the module takes
// three references, the real control still sees one.
const MenuOps kMenuOps = {{AddRefOf<HostMenu>, ReleaseOf<HostMenu>},
                          MenuHandleEvent,
                          MenuSetActive,
                          MenuSetRect,
                          MenuSetTitle,
                          MenuAddItem,
                          MenuEnableCommand};

}  // namespace

int CreateMenuProxy(Session::Impl& s, void** out) {
    void* real = nullptr;
    int status = CreateMenuControl(s, &real);
    // Success with a null object is turned into a failure, so that no proxy ever wraps null.
    if (status != StatusSuccess || !real) return status != StatusSuccess ? status : StatusFailure;
    auto* m = new HostMenu{{&kMenuOps}, {}, &s, static_cast<Menu*>(real)};
    EnterObject(s.ledger, m, ClsMenuCtl, "menu control");
    *out = m;
    return StatusSuccess;
}

}  // namespace host
