// session.h - host side (session): the public C++ API of the session library velkar_host_session.
//
// A Session is one applet running on the host's platform services: it loads the module of an
// app folder, creates the applet, delivers events and keys, fires the applet's timers on a
// virtual (deterministic) or real clock, renders through Mesa's OpenGL ES 1.x and EGL
// (surfaceless, llvmpipe) into the screen bitmap, and at the end reports every platform object
// and helper block the module still holds. Tests, the benchmarks and the velkar program use it.
//
//   std::string error;
//   host::RunPlan plan;                     // the default handset, the virtual clock
//   plan.app = *host::LoadAppFolder("build/apps/velkar_02", &error);
//   auto s = host::Session::Open(plan, host::RunHandles{}, &error);
//   s->start();                 // EvtAppStart
//   s->runFrames(10);           // ten swaps, on virtual time
//   s->press(KeyUp);            // EvtKeyPress then EvtKey
//   auto rgb = s->screenRGB888();
//   host::WritePng("out/cube.png", s->screen(), 1, &error);   // presenters/png_writer.h
//   s->stop();                  // EvtAppStop, release, unload
//   for (auto& h : s->held()) ...   // what the module left behind
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/platform/applet_fault.h"
#include "host/platform/clock.h"
#include "host/platform/ledger.h"
#include "host/platform/screen.h"
#include "host/session/app_folder.h"
#include "host/session/call_stamp.h"
#include "host/session/event_ring.h"
#include "host/session/frame_sink.h"
#include "host/session/inspector_model.h"
#include "host/session/run_plan.h"

namespace host {

class Recorder;

// The runtime handles of a run, passed beside its plan: the streams it writes, where its
// pictures go, what it records. None is owned; null ones are off.
struct RunHandles {
    FILE* log = stderr;              // where Helper_DebugPrint lines go; null: nowhere
    std::string logPrefix;           // starts every line written to log (not the captured ones)
    bool captureLog = false;         // also keep them for logLines()
    FILE* eventTrace = nullptr;      // one line per delivered event
    FILE* glTrace = nullptr;         // one line per GL or EGL call (off: no cost)
    FILE* glTraceNamed = nullptr;    // the same in the readable form (GL_FLAT, not 0x1D00)
    FrameSink* frames = nullptr;     // gets every new picture of the screen
    EventRing* eventRing = nullptr;  // the last events delivered (crash reports)
    CallStamp* callStamp = nullptr;  // the call into the module in progress (a watchdog's)
    // Where the screen's pictures live (another process's buffers; screen.h); null: its own.
    // The screen moves on to a fresh buffer after every picture handed to the frame sink.
    ScreenBuffers* screenBuffers = nullptr;
    // Filled as the applet runs while its enabled flag is set (inspector_model.h).
    InspectorModel* inspector = nullptr;
    Recorder* recorder = nullptr;    // the run loop writes --record's script into it
    // The run loop tells every input it delivers here, one line each (input_history.h).
    FILE* history = nullptr;
};

class Session {
  public:
    // Load plan.app's module, call AEEMod_Load and create the applet of its class id, on
    // plan.device's screen and heap and plan's clock. Null and a one-line error ("velkar: ...")
    // when anything fails; nothing stays loaded then.
    static std::unique_ptr<Session> Open(const RunPlan& plan, const RunHandles& handles,
                                         std::string* error);
    ~Session();  // stop() if still running
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const AppFolder& app() const;
    const RunPlan& plan() const;
    const RunHandles& handles() const;

    // Events. Each answers the applet's "handled"; events the menu posts meanwhile are
    // delivered after the event has returned. After stop() nothing is delivered (false).
    bool start();  // EvtAppStart
    bool deliver(uint16_t code, uint16_t word = 0, uint32_t dword = 0);
    void press(uint16_t key);       // EvtKeyPress then EvtKey; dropped while suspended
    void release(uint16_t key);     // EvtKeyRelease; dropped while suspended
    bool key(uint16_t key);         // EvtKey alone; dropped (false) while suspended
    void tap(uint16_t key);         // press then release
    bool command(uint16_t itemId);  // EvtCommand
    bool suspend();                 // EvtAppSuspend (ignored while suspended)
    bool resume();                  // EvtAppResume (ignored unless suspended)
    bool suspended() const;

    // Time. advance() moves the clock on by ms, firing every timer that falls due, in order;
    // runFrames() fires timers until n more frames have been swapped and answers how many were
    // (fewer when no timer is armed any more, or a stop was requested). On the virtual clock a
    // frame costs no time; on the real clock both sleep until the next timer is due. A caller
    // that must do something else while real time passes (a window's run loop, which polls its
    // input) waits itself and calls fireDue().
    void advance(uint64_t ms);
    uint64_t runFrames(uint64_t n);
    // Real clock: fire the timers due now (a bounded burst); answers how many fired.
    int fireDue();
    // When the next timer is due (ms on the session clock); UINT64_MAX with none armed.
    uint64_t nextDue() const;
    uint64_t now() const;  // ms since the session opened, on its clock
    // The real clock's speed against the wall clock (a window's 0.25x .. 8x) and its pause;
    // the virtual clock ignores both (a window's run loop paces it itself).
    void setClockRate(double rate);
    void setClockPaused(bool paused);
    bool clockPaused() const;
    // Wall milliseconds until the clock shows t, to the fraction (on the virtual clock:
    // t - now()): a caller that waits for the next timer wakes when it is due, not a rounded
    // millisecond later.
    double wallMsUntil(uint64_t t) const;
    // The real clock, paused: move it on to the next timer and fire it (one frame); false when
    // nothing fired.
    bool stepPausedClock();
    uint64_t framesSwapped() const;
    size_t timersArmed() const;
    // The frames swapped while this is on are nobody's to look at (a replay short of where it
    // is going): the applet's calls all run, but its clears and draws touch no pixel and no
    // frame is read back, so the screen keeps the last picture read back.
    void setFramesUnseen(bool on);
    // The longest stretch of the clock between two swaps so far (0 before the second swap).
    uint64_t longestFrameGap() const;
    // Stop advance() and runFrames() early: after maxFrames swaps in total, at time maxMs, or
    // when requestStop() is called (e.g. by a window's quit). 0: no limit.
    void setLimits(uint64_t maxFrames, uint64_t maxMs);
    void requestStop();
    bool stopRequested() const;  // a limit was reached or a stop requested

    // The screen bitmap, and the same as RGB888 (rows top-down, 3 bytes a pixel).
    ScreenView screen() const;
    std::vector<uint8_t> screenRGB888() const;

    // EvtAppStop, the host's reference dropped (the free hook runs), the module released and
    // unloaded, timers dropped. held() then lists what the module left behind. Idempotent.
    void stop();
    bool stopped() const;
    // Everything the module holds now (after stop(): what it left behind), objects first.
    std::vector<HeldItem> held() const;
    // Helper_Free calls on blocks the helper allocator never handed out (or freed twice).
    uint64_t badFrees() const;
    // The heap: the most bytes of helper blocks alive at once, and the requests the budget
    // refused.
    uint64_t heapPeak() const;
    uint64_t heapRefused() const;

    // The applet's debug lines so far, as printed, without the added newline (captureLog).
    const std::vector<std::string>& logLines() const;

    // The applet's fault that ended the run (a call through an object it had released, or an
    // object velkar never handed out given to a call; applet_fault.h), with the last events as
    // they were then: null while there is none. From the fault on no call reaches the applet:
    // no more events, and stop() neither stops nor releases it (as a crash would not).
    struct FaultReport {
        AppletFault fault;
        EventRing events;  // the options' ring at the fault (empty without one)
    };
    const FaultReport* appletFault() const;

    struct Impl;

  private:
    friend class SessionTesting;  // the test hooks (session_testing.h)
    explicit Session(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
