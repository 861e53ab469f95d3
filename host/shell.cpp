// shell.cpp - host side: the shell object: service creation and one-shot timers.
#include "host/shell.h"

#include "host/files.h"
#include "host/gl_service.h"
#include "host/host_object.h"
#include "host/menu_proxy.h"
#include "host/session_impl.h"

namespace host {

namespace {

struct HostShell {
    Shell iface;
    ObjectCore core;
    Session::Impl* session;
    // The last reference is the session's, given back in DestroyShell; a module that drops
    // more than it took leaves the count at zero and the object to the session.
    static void Destroy(HostShell*) {}
};

int ShellCreateInstance(Shell* self, ClassId cls, void** out) {
    return ObjectOf<HostShell>(self)->session->createInstance(cls, out);
}

int ShellSetTimer(Shell* self, int32_t ms, TimerCallback callback, void* user) {
    if (!callback) return StatusFailure;
    Session::Impl& s = *ObjectOf<HostShell>(self)->session;
    if (s.stopped) return StatusFailure;  // no timer outlives the applet
    uint64_t delay = ms > 0 ? static_cast<uint64_t>(ms) : 0;
    s.timers.set(s.clock.now() + delay, callback, user);
    return StatusSuccess;
}

int ShellCancelTimer(Shell* self, TimerCallback callback, void* user) {
    ObjectOf<HostShell>(self)->session->timers.cancel(callback, user);
    return StatusSuccess;
}

const ShellOps kShellOps = {{AddRefOf<HostShell>, ReleaseOf<HostShell>},
                            ShellCreateInstance,
                            ShellSetTimer,
                            ShellCancelTimer};

}  // namespace

Shell* CreateShell(Session::Impl& s) {
    auto* shell = new HostShell{{&kShellOps}, {}, &s};
    shell->core.ledgerId = s.ledger.addObject(0, "shell", &shell->core.refs, 1);
    return &shell->iface;
}

void DestroyShell(Shell* shell) {
    if (!shell) return;
    HostShell* s = ObjectOf<HostShell>(shell);
    s->session->ledger.removeObject(s->core.ledgerId);
    delete s;
}

int Session::Impl::createInstance(ClassId cls, void** out) {
    if (!out) return StatusFailure;
    *out = nullptr;
    if (failing.count(cls)) return StatusFailure;
    switch (cls) {
    case ClsDisplay:
        return CreateDisplay(*this, out);
    case ClsFileMgr:
        return CreateFileMgr(*this, out);
    case ClsMenuCtl:
        return CreateMenuProxy(*this, out);
    case ClsGLService:
        return CreateGLService(*this, out);
    case ClsEGLService:
        return CreateEGLService(*this, out);
    default:
        return StatusFailure;
    }
}

}  // namespace host
