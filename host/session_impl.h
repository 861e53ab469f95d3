// session_impl.h - host side: the inside of a Session, shared by the service files.
//
// One Session::Impl per running applet. The services reach it through the object they were
// called on, or, for the helper functions and the EGL operations (which take no object), as
// the current session: the one the host is calling into the module for (ScopedCall).
#pragma once

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/egl_service.h"
#include "host/gl_trace.h"
#include "host/ledger.h"
#include "host/menu_host.h"
#include "host/screen.h"
#include "host/session.h"
#include "host/timers.h"

namespace host {

struct PostedEvent {
    uint16_t code;
    uint16_t word;
    uint32_t dword;
};

struct Session::Impl : MenuHost {
    Impl(const AppFolder& app, const SessionOptions& options);
    ~Impl() override;

    AppFolder app;
    SessionOptions options;
    uint64_t serial;  // tells the handles of sessions apart
    Ledger ledger;
    Clock clock;
    TimerQueue timers;
    Screen screenBitmap;
    GlTrace glTrace;

    // The platform objects.
    Shell* shell = nullptr;  // the host's own reference
    uint32_t shellRefs = 1;
    uint32_t shellLedgerId = 0;
    std::vector<const void*> displays;  // live display objects
    void* bitmap = nullptr;             // the device bitmap object, while alive
    void* window = nullptr;             // its native window interface, while alive
    EglState egl;

    // The module and its applet.
    void* library = nullptr;
    Module* module = nullptr;
    AppletBase* applet = nullptr;

    // Running.
    bool started = false;  // EvtAppStart delivered: EvtAppStop is due at the end
    bool suspended = false;
    bool stopped = false;
    uint64_t frames = 0;
    uint64_t maxFrames = 0;
    uint64_t maxMs = 0;
    bool stopRequest = false;
    std::function<void(uint64_t)> waiter;
    int callDepth = 0;
    std::vector<PostedEvent> posted;

    // Helpers and accounting.
    std::vector<std::string> logLines;
    std::vector<char> printBuffer;
    std::set<ClassId> failing;
    std::function<bool(uint32_t, const char*, int)> allocationFilter;
    std::vector<HeldItem> leftBehind;
    uint64_t badFrees = 0;

    // Services.
    int createInstance(ClassId cls, void** out);
    void frameSwapped();                       // a window surface was swapped onto the screen
    void note(const std::string& text) const;  // a host message on stderr
    // Ends the run of an applet that re-arms its timer without letting virtual time pass.
    void stopSpinningApplet() {
        note("velkar: the applet re-arms its timer without letting time pass; stopping");
        stopRequest = true;
    }

    // Events and timers.
    bool deliver(uint16_t code, uint16_t word, uint32_t dword);
    void fire(const Timer& timer);
    bool limitReached() const;
    void stop();

    // MenuHost.
    std::optional<std::vector<uint8_t>> readAppFile(const std::string& name) override;
    void postEvent(uint16_t code, uint16_t word, uint32_t dword) override;
    ScreenPixels screen() override { return screenBitmap.pixels(); }
    void screenChanged() override;

  private:
    void drainPosted();
};

// The session the host is calling into the module for, or null.
Session::Impl* CurrentSession();

// Marks a call into the module: the helper functions and EGL operations it makes reach this
// session, and this session's EGL binding is the current one.
class ScopedCall {
  public:
    explicit ScopedCall(Session::Impl& session);
    ~ScopedCall();
    ScopedCall(const ScopedCall&) = delete;
    ScopedCall& operator=(const ScopedCall&) = delete;

  private:
    Session::Impl* previous_;
};

// The helper-function table handed to AEEMod_Load.
const HelperFuncs& HostHelpers();

}  // namespace host
