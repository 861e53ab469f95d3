// session_impl.h - host side: the inside of a Session: the services composed around one applet.
//
// Each service owns its state (platform/ and graphics/); the session holds one of each, wires
// them to each other through their narrow interfaces, makes the objects a module asks the shell
// for (ServiceFactory), delivers events and fires timers. Only session.cpp and the module
// loader see this.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/graphics/egl_adapter.h"
#include "host/graphics/gl_trace.h"
#include "host/platform/clock.h"
#include "host/platform/display.h"
#include "host/platform/event_thread.h"
#include "host/platform/files.h"
#include "host/platform/helpers.h"
#include "host/platform/ledger.h"
#include "host/platform/menu_host.h"
#include "host/platform/screen.h"
#include "host/platform/shell.h"
#include "host/platform/timers.h"
#include "host/session/session.h"

namespace host {

class InspectorRecorder;

struct PostedEvent {
    uint16_t code;
    uint16_t word;
    uint32_t dword;
};

struct Session::Impl : ServiceFactory, MenuHost, SwapListener, AppletFaultSink {
    Impl(const RunPlan& plan, const RunHandles& handles);
    ~Impl() override;

    // The thread that opens the session is the only one the applet's calls may come from.
    EventThreadMark eventThread;
    RunPlan plan;
    RunHandles handles;
    const AppFolder& app = plan.app;

    // The services, in the order they are made; each takes only what it needs of the others.
    Ledger ledger;
    Clock clock;
    TimerQueue timers;
    Screen screenBitmap;
    GlTrace glTrace;
    HelperService helpers;
    FileService files;
    DisplayService displays;
    EglAdapter egl;
    ShellService shell;

    // The module and its applet.
    void* library = nullptr;
    Module* module = nullptr;
    AppletBase* applet = nullptr;

    // Running.
    bool started = false;  // EvtAppStart delivered: EvtAppStop is due at the end
    bool suspended = false;
    bool stopped = false;
    uint64_t frames = 0;
    uint64_t lastSwapAt = 0, longestFrameGap = 0;  // on the clock
    uint64_t maxFrames = 0;
    uint64_t maxMs = 0;
    bool stopRequest = false;
    int callDepth = 0;
    std::vector<PostedEvent> posted;
    std::set<ClassId> failing;
    std::vector<HeldItem> leftBehind;
    // Fills handles.inspector while the run goes on (null without one).
    std::unique_ptr<InspectorRecorder> inspector;
    // The applet's fault that ended the run, if any.
    std::optional<Session::FaultReport> fault;

    // Ends the run of an applet that re-arms its timer without letting virtual time pass.
    void stopSpinningApplet();

    // Events and timers.
    bool deliver(uint16_t code, uint16_t word, uint32_t dword);
    void fire(const Timer& timer);
    bool limitReached() const;
    void stop();

    // ServiceFactory.
    int createInstance(ClassId cls, void** out) override;
    // MenuHost.
    std::optional<std::vector<uint8_t>> readAppFile(const std::string& name) override;
    void postEvent(uint16_t code, uint16_t word, uint32_t dword) override;
    ScreenView screen() override { return screenBitmap.view(); }
    MenuFontSizes menuFontSizes() override {
        return MenuFontSizes{plan.device.menuTitlePixels, plan.device.menuItemPixels};
    }
    void screenChanged() override;
    // SwapListener.
    void frameSwapped() override;
    // AppletFaultSink: the first fault is kept and ends the run.
    void appletFault(const std::string& what, const void* caller) override;

  private:
    void drainPosted();
    void presentScreen();
};

// Marks a call into the module: the helper functions, the EGL operations and the GL trace it
// reaches are this session's, and its EGL binding is the current one.
class ScopedCall {
  public:
    explicit ScopedCall(Session::Impl& session)
        : helpers_(&session.helpers), egl_(&session.egl), trace_(&session.glTrace) {}

  private:
    HelperService::Scope helpers_;
    EglAdapter::Scope egl_;
    GlTrace::Scope trace_;
};

}  // namespace host
