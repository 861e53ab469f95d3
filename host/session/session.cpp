// session.cpp - host side: one applet on the host: the services composed, events, timers,
// clock, the end of the run.
#include "host/session/session.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "host/graphics/egl_service.h"
#include "host/graphics/gl_service.h"
#include "host/graphics/mesa_limits.h"
#include "host/platform/stop_request.h"
#include "host/session/inspector_recorder.h"
#include "host/session/module_loader.h"
#include "host/session/session_impl.h"

namespace host {

namespace {

// Each session's EGL service takes the next number; atomic, so that sessions opened on different
// threads never share one.
std::atomic<uint64_t> nextSerial{1};

// More timer callbacks than this at one instant of virtual time means the applet re-arms a 0 ms
// timer forever; the run would never move on.
constexpr uint64_t kMaxFiringsAtOneInstant = 1000000;

// Counts the timer firings at one instant of virtual time; true once there are too many.
class InstantGuard {
  public:
    // The first call at a new instant only resets the count, so it takes a million and one further
    // calls at the same time to answer true. Any move of the clock starts the count afresh.
    bool tooMany(uint64_t now) {
        if (now != instant_) {
            instant_ = now;
            firings_ = 0;
            return false;
        }
        return ++firings_ > kMaxFiringsAtOneInstant;
    }

  private:
    uint64_t instant_ = UINT64_MAX, firings_ = 0;
};

// The events deliver() drops while the applet is suspended.
bool IsKeyEvent(uint16_t code) {
    return code == EvtKey || code == EvtKeyPress || code == EvtKeyRelease;
}

}  // namespace

// Works on its own copy of the plan, since the device profile is adjusted below; later code must
// read plan, not the caller's plan_, for the device.
Session::Impl::Impl(const RunPlan& plan_, const RunHandles& handles_)
    : plan(plan_),
      handles(handles_),
      clock(plan_.timeMode()),
      glTrace(handles_.glTrace, handles_.glTraceNamed),
      helpers(ledger, handles_.log, handles_.captureLog),
      files(ledger, plan_.app.dir),
      displays(ledger, screenBitmap),
      egl(nextSerial++, ledger, screenBitmap, displays, *this),
      shell(ledger, timers, clock, *this) {
    helpers.setLinePrefix(handles_.logPrefix);
    // What a single setting changed (a depth, a screen) brings the rest of the handset along.
    FitDeviceProfile(&plan.device);
    // The settings from here on come from the fitted profile, so they must follow
    // FitDeviceProfile.
    ledger.setBudget(plan.device.heapBytes);
    ledger.setFaultSink(this);
    shell.setTimerTick(static_cast<uint64_t>(plan.device.timerTickMs));
    egl.setGlLimits(plan.device.gl);
    if (handles.inspector && handles.inspector->enabled)
        inspector = std::make_unique<InspectorRecorder>(*handles.inspector, *this);
}

// stop() comes first because it may still call into the applet, which needs EGL and its platform
// objects alive; only then are EGL shut down and the remaining objects discarded.
Session::Impl::~Impl() {
    stop();
    egl.shutdown();
    ledger.discardObjects();
}

// Called by the loops that run on virtual time when InstantGuard gives up. It only raises the stop
// flag, so the session can still be stopped in the usual order.
void Session::Impl::stopSpinningApplet() {
    std::fprintf(stderr,
                 "velkar: the applet re-arms its timer without letting time pass; stopping\n");
    stopRequest = true;
}

// The applet's way to its services. *out is nulled before anything can fail, and a class listed in
// failing is refused even if it is known below.
int Session::Impl::createInstance(ClassId cls, void** out) {
    if (!out) return StatusFailure;
    *out = nullptr;
    if (failing.count(cls)) return StatusFailure;
    switch (cls) {
    case ClsDisplay:
        return displays.createDisplay(out);
    case ClsFileMgr:
        return files.createManager(out);
    case ClsMenuCtl:
        return CreateMenuProxy(ledger, *this, out);
    case ClsGLService:
        return CreateGLService(ledger, glTrace.on(), out);
    case ClsEGLService:
        return CreateEGLService(egl, ledger, glTrace.on(), out);
    default:
        return StatusFailure;
    }
}

// Measures the gap before moving lastSwapAt on. The first swap has no predecessor and sets no gap:
// swaps at 100, 150 and 400 ms give a longest gap of 250. The count goes up before the picture is
// presented, so the first picture carries number 1.
void Session::Impl::frameSwapped() {
    uint64_t at = clock.now();
    if (frames) longestFrameGap = std::max(longestFrameGap, at - lastSwapAt);
    lastSwapAt = at;
    ++frames;
    if (inspector) inspector->swapped(frames);
    presentScreen();
}

// Presents again without counting a frame, so the sink gets the picture under the number of the
// last swap.
void Session::Impl::screenChanged() { presentScreen(); }

// Only the first fault is kept, with a copy of the event ring as it stood then, since the ring may
// change afterwards. From here deliver() refuses events and the timer loops end at their next
// limit check.
void Session::Impl::appletFault(const std::string& what, const void* caller) {
    if (fault) return;
    fault = Session::FaultReport{CaptureAppletFault(what, caller),
                                 handles.eventRing ? *handles.eventRing : EventRing{}};
    stopRequest = true;
}

void Session::Impl::presentScreen() {
    if (!handles.frames) return;
    if (!inspector) {
        handles.frames->present(screenBitmap.view(), frames);
    } else {
        // The sink's time is measured apart and given to the inspector, so that it can be told
        // from the applet's own.
        auto start = std::chrono::steady_clock::now();
        handles.frames->present(screenBitmap.view(), frames);
        inspector->presented(std::chrono::steady_clock::now() - start);
    }
    // The picture is the frame sink's now; the next goes into a fresh buffer.
    if (handles.screenBuffers) screenBitmap.moveOn();
}

std::optional<std::vector<uint8_t>> Session::Impl::readAppFile(const std::string& name) {
    return files.read(name);
}

// Only queues: the event goes out from drainPosted() once the outermost call into the module has
// returned. After stop() it is dropped.
void Session::Impl::postEvent(uint16_t code, uint16_t word, uint32_t dword) {
    if (!stopped) posted.push_back(PostedEvent{code, word, dword});
}

// The one path by which events enter the applet. It refuses them before the applet exists, after
// stop() and after a fault, but not once a limit is reached, so that EvtAppStop still arrives at
// the end of a limited run.
bool Session::Impl::deliver(uint16_t code, uint16_t word, uint32_t dword) {
    if (!applet || stopped || fault) return false;
    if (suspended && IsKeyEvent(code)) return false;  // a suspended applet gets no keys
    uint64_t time = clock.now();
    // The index is taken before begin() because the applet may cause nested deliveries that add
    // entries of their own; the answer must go to this event's entry, not to the latest.
    uint64_t ringIndex = handles.eventRing ? handles.eventRing->count : 0;
    if (handles.eventRing) handles.eventRing->begin(time, code, word, dword);
    int answer;
    {
        // The inner block ends these guards as soon as the applet returns, before the answer is
        // recorded and posted events start calls of their own. StampedCall gets the depth before
        // it is raised: 0 for an outermost call.
        InspectedCall inspected(inspector.get());
        ScopedCall scope(*this);
        StampedCall stamped(handles.callStamp, callDepth, CallKind::Event, time, code, word, dword);
        ++callDepth;
        answer = Applet_HandleEvent(applet, code, word, dword);
        --callDepth;
    }
    if (handles.eventRing) handles.eventRing->answered(ringIndex, answer != 0);
    // The state follows the event, whatever the applet answered, and also when the event came
    // through the general deliver().
    if (code == EvtAppStart) started = true;
    if (code == EvtAppSuspend) suspended = true;
    if (code == EvtAppResume) suspended = false;
    // Time, code, word, long and answer: a handled event 1 with word 2 and long 3 at 40 ms gives
    // "40 0x0001 0x0002 0x00000003 1". Written after the call, so a nested event's line comes
    // before that of the event around it.
    if (handles.eventTrace)
        std::fprintf(handles.eventTrace, "%llu 0x%04X 0x%04X 0x%08X %d\n",
                     static_cast<unsigned long long>(time), code, word, dword, answer ? 1 : 0);
    if (inspector) inspector->event(time, code, word, dword, answer != 0);
    // Last, so that the flags and the trace are up to date before a posted event is delivered; a
    // nested delivery leaves the queue to the outermost call.
    if (callDepth == 0) drainPosted();
    return answer != 0;
}

void Session::Impl::drainPosted() {
    // Events the menu posted while the module was busy, in the order posted; delivering one may
    // post more.
    while (!posted.empty() && !stopped) {
        // Copied and removed before the delivery, which can grow the queue and itself drains it on
        // return. Order holds all the same: with A and B queued and A posting C, the applet gets
        // A, B, C.
        PostedEvent e = posted.front();
        posted.erase(posted.begin());
        deliver(e.code, e.word, e.dword);
    }
}

// Runs one callback under the same guards as an event. Callers pass a copy that takeDue() filled,
// so the callback may arm or cancel timers without touching the record in use.
void Session::Impl::fire(const Timer& timer) {
    {
        InspectedCall inspected(inspector.get());
        ScopedCall scope(*this);
        StampedCall stamped(handles.callStamp, callDepth, CallKind::Timer, clock.now());
        ++callDepth;
        timer.callback(timer.user);
        --callDepth;
    }
    if (callDepth == 0) drainPosted();
}

// The loops ask this before every firing. A limit of 0 is off; the others are totals for the
// session, and reaching the number exactly is enough.
bool Session::Impl::limitReached() const {
    // A stop signal (stop_request.h) is taken here, between two calls into the applet.
    return stopRequest || stopped || (maxFrames && frames >= maxFrames) ||
           (maxMs && clock.now() >= maxMs) || StopRequested();
}

// The order matters: the applet hears EvtAppStop while deliver() still accepts events, then the
// session closes to events and timers, then the applet is released, and the module's code goes
// last.
void Session::Impl::stop() {
    if (stopped) return;
    // An applet that was never started gets no stop: EvtAppStart is always its first event.
    if (applet && started) deliver(EvtAppStop, 0, 0);
    // Set after EvtAppStop, which deliver() would otherwise refuse. A fault raised during that
    // event is caught by the test below.
    stopped = true;
    shell.closeTimers();
    posted.clear();
    // Read now, because applet may be null by the time the leftovers are listed.
    ClassId cls = applet ? applet->cls : app.classId;
    // After a fault the module gets no more calls: what it holds goes with the session.
    if (fault) {
        applet = nullptr;
        module = nullptr;
    }
    uint32_t left = ReleaseApplet(*this);
    // No timer callback may reach a freed record, nor code that is about to be unloaded.
    timers.clear();
    std::vector<pid_t> strays = UnloadModule(*this);
    // GL names of contexts the module never destroyed are left behind with them.
    egl.glNames().allEnded();
    // The list is built once here, as held() answers from it after the stop: the applet if
    // references remain, then the ledger's items, then threads still in the module's code.
    leftBehind.clear();
    if (left) {
        HeldItem item;
        item.classId = cls;
        item.what = "applet";
        item.refs = left;
        leftBehind.push_back(item);
    }
    for (HeldItem& item : ledger.held()) leftBehind.push_back(std::move(item));
    for (pid_t tid : strays) {
        HeldItem item;
        item.kind = HeldItem::Kind::Thread;
        item.what = "thread " + std::to_string(tid) + " still in " + app.name +
                    "'s code at its unload (the module stays loaded)";
        leftBehind.push_back(item);
    }
    if (inspector) inspector->refresh();
}

// ---------------------------------------------------------------------------------------------

Session::Session(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to destroy it; Impl's
// destructor does the stop.
Session::~Session() = default;

// Checks the handset before any applet code is loaded: first the screen, then the GL limits, then
// the screen buffers, and LoadApplet last.
std::unique_ptr<Session> Session::Open(const RunPlan& plan, const RunHandles& handles,
                                       std::string* error) {
    auto impl = std::make_unique<Impl>(plan, handles);
    std::string why;
    // The session's fitted copy, not the caller's plan, whose settings may not yet agree with each
    // other.
    const DeviceProfile& device = impl->plan.device;
    bool configured = impl->screenBitmap.configure(device.screenWidth(), device.screenHeight(),
                                                   device.depth, &why);
    // A handset whose GL asks more than Mesa gives could not be played faithfully.
    if (configured) {
        why = GlLimitsAboveMesa(device.gl, device.screenWidth(), device.screenHeight(),
                                device.depth);
        if (!why.empty()) why = "device '" + device.name + "': " + why;
    }
    if (!configured || !why.empty()) {
        if (error) *error = "velkar: " + why;
        // Marked as stopped so that the destructor's stop() returns at once, there being no applet
        // to end; the timers, which stop() would have closed, are closed by hand. The two failures
        // below do the same.
        impl->stopped = true;
        impl->shell.closeTimers();
        return nullptr;
    }
    if (handles.screenBuffers && !impl->screenBitmap.useBuffers(handles.screenBuffers)) {
        if (error) *error = "velkar: no screen buffer could be had for the run";
        impl->stopped = true;
        impl->shell.closeTimers();
        return nullptr;
    }
    if (!LoadApplet(*impl, error)) {
        impl->stopped = true;
        impl->shell.closeTimers();
        return nullptr;
    }
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<Session>(new Session(std::move(impl)));
}

const AppFolder& Session::app() const { return impl_->app; }
const RunPlan& Session::plan() const { return impl_->plan; }
const RunHandles& Session::handles() const { return impl_->handles; }

bool Session::start() { return impl_->deliver(EvtAppStart, 0, 0); }

bool Session::deliver(uint16_t code, uint16_t word, uint32_t dword) {
    return impl_->deliver(code, word, dword);
}

void Session::press(uint16_t key) {
    impl_->deliver(EvtKeyPress, key, 0);
    impl_->deliver(EvtKey, key, 0);
}

void Session::release(uint16_t key) { impl_->deliver(EvtKeyRelease, key, 0); }
bool Session::key(uint16_t key) { return impl_->deliver(EvtKey, key, 0); }

void Session::tap(uint16_t key) {
    press(key);
    release(key);
}

bool Session::command(uint16_t itemId) { return impl_->deliver(EvtCommand, itemId, 0); }

// False without an event when already suspended; otherwise false may also mean the applet did not
// handle it, though the session is suspended all the same.
bool Session::suspend() {
    if (impl_->suspended) return false;
    return impl_->deliver(EvtAppSuspend, 0, 0);
}

bool Session::resume() {
    if (!impl_->suspended) return false;
    return impl_->deliver(EvtAppResume, 0, 0);
}

bool Session::suspended() const { return impl_->suspended; }

namespace {

// Sleep until deadline (ms on the session clock) on the real clock, or until a stop signal.
void SleepUntil(const Clock& clock, uint64_t deadline) {
    // Fractions are kept down to nanoseconds: 1500.25 ms becomes 1 s and 500250000 ns. A deadline
    // already past returns at once.
    double wall = clock.real().wallMsUntil(static_cast<double>(deadline));
    if (wall <= 0) return;
    int wake = StopWakeFd();
    // Without a descriptor to watch, this is a plain sleep, and a stop signal is noticed only when
    // it ends.
    if (wake < 0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wall));
        return;
    }
    auto ns = static_cast<long long>(wall * 1e6);
    timespec limit{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd watch{wake, POLLIN, 0};
    // Returns at the limit or earlier when the descriptor becomes readable. The result is not
    // needed, since callers look at the clock and the limits again.
    ppoll(&watch, 1, &limit, nullptr);
}

}  // namespace

void Session::advance(uint64_t ms) {
    Impl& s = *impl_;
    uint64_t now = s.clock.now();
    // Saturates, so that a huge ms cannot wrap the target round to a time already past.
    uint64_t target = ms > UINT64_MAX - now ? UINT64_MAX : now + ms;
    if (s.maxMs && target > s.maxMs) target = s.maxMs;
    Timer timer;
    if (s.clock.mode() == TimeMode::Virtual) {
        InstantGuard guard;
        // The virtual clock jumps from one due time to the next. At 100 with ms 50 and timers due
        // at 120 and 160, it goes to 120, fires, leaves the second armed and ends at 150. A timer
        // re-armed within the target fires in the same call.
        while (!s.limitReached()) {
            const Timer* next = s.timers.next();
            if (!next || next->due > target) break;
            s.clock.moveTo(next->due);
            if (guard.tooMany(s.clock.now())) {
                s.stopSpinningApplet();
                break;
            }
            s.timers.takeDue(s.clock.now(), timer);
            s.fire(timer);
        }
        // A stop or the frame limit leaves the clock at the moment it came; otherwise the rest of
        // the time passes. maxMs needs no test here, as target is already capped to it.
        if (!s.stopRequest && !s.stopped && !(s.maxFrames && s.frames >= s.maxFrames) &&
            !StopRequested())
            s.clock.moveTo(target);
        return;
    }
    while (!s.limitReached()) {
        int burst = 0;
        // At most 1000 firings before the target is looked at again, so a timer re-armed at 0 ms
        // cannot keep the call from ending on the real clock.
        while (!s.limitReached() && burst++ < 1000 && s.timers.takeDue(s.clock.now(), timer))
            s.fire(timer);
        if (s.limitReached() || s.clock.now() >= target) break;
        uint64_t wake = target;
        // Sleeps to the next timer or the target, whichever is first; a timer already due makes
        // the sleep return at once.
        if (const Timer* next = s.timers.next()) wake = std::min(wake, next->due);
        SleepUntil(s.clock, wake);
    }
}

// The goal is checked between timers only, so a callback that swaps more than once can make the
// answer larger than n.
uint64_t Session::runFrames(uint64_t n) {
    Impl& s = *impl_;
    uint64_t start = s.frames;
    uint64_t goal = n > UINT64_MAX - s.frames ? UINT64_MAX : s.frames + n;
    Timer timer;
    InstantGuard guard;
    while (s.frames < goal && !s.limitReached()) {
        const Timer* next = s.timers.next();
        // Frames come from timer callbacks here, so with none armed waiting longer would bring no
        // swap.
        if (!next) break;
        if (s.clock.mode() == TimeMode::Virtual) {
            // The next timer lies beyond the time limit: the clock stops at the limit itself, so
            // that limitReached() holds afterwards, and the timer does not fire.
            if (s.maxMs && next->due > s.maxMs) {
                s.clock.moveTo(s.maxMs);
                break;
            }
            s.clock.moveTo(next->due);
            if (guard.tooMany(s.clock.now())) {
                s.stopSpinningApplet();
                break;
            }
        } else if (next->due > s.clock.now()) {
            // Goes round the loop instead of firing, because the sleep may have ended early for a
            // stop signal or at maxMs.
            SleepUntil(s.clock, s.maxMs ? std::min(next->due, s.maxMs) : next->due);
            continue;
        }
        if (s.timers.takeDue(s.clock.now(), timer)) s.fire(timer);
    }
    return s.frames - start;
}

// Does not wait or move the clock. Timers beyond the burst stay armed for the next call.
int Session::fireDue() {
    Impl& s = *impl_;
    Timer timer;
    int fired = 0;
    // A burst at most: an applet re-arming 0 ms timers must not keep the caller from its input.
    while (fired < 1000 && !s.limitReached() && s.timers.takeDue(s.clock.now(), timer)) {
        s.fire(timer);
        ++fired;
    }
    return fired;
}

uint64_t Session::nextDue() const {
    const Timer* next = impl_->timers.next();
    return next ? next->due : UINT64_MAX;
}

uint64_t Session::now() const { return impl_->clock.now(); }

void Session::setClockRate(double rate) { impl_->clock.real().setRate(rate); }
void Session::setClockPaused(bool paused) { impl_->clock.real().setPaused(paused); }
bool Session::clockPaused() const { return impl_->clock.real().paused(); }
double Session::wallMsUntil(uint64_t t) const {
    // Virtual time counts one to one here. The comparison guards the unsigned subtraction: at 100,
    // a t of 150 gives 50 and a t of 80 gives 0.
    if (impl_->clock.mode() == TimeMode::Virtual) return t > now() ? double(t - now()) : 0.0;
    return std::max(0.0, impl_->clock.real().wallMsUntil(static_cast<double>(t)));
}
bool Session::stepPausedClock() {
    Impl& s = *impl_;
    const Timer* next = s.timers.next();
    if (!next || s.clock.mode() != TimeMode::Real || !s.clock.real().paused()) return false;
    // The paused clock is set to the due time itself, so fireDue() finds that timer and others due
    // at the same moment. With a limit already reached nothing fires and the answer is false.
    s.clock.real().jumpTo(static_cast<double>(next->due));
    return fireDue() > 0;
}
uint64_t Session::framesSwapped() const { return impl_->frames; }
void Session::setFramesUnseen(bool on) { impl_->egl.setFramesUnseen(on); }
uint64_t Session::longestFrameGap() const { return impl_->longestFrameGap; }
size_t Session::timersArmed() const { return impl_->timers.size(); }

// Both are totals since the session opened, not counts from this call: with 50 frames swapped, a
// maxFrames of 60 leaves ten.
void Session::setLimits(uint64_t maxFrames, uint64_t maxMs) {
    impl_->maxFrames = maxFrames;
    impl_->maxMs = maxMs;
}

// Only raises a flag that the timer loops read between two calls into the applet; a call in
// progress runs to its end, and stop() must still be called or left to the destructor.
void Session::requestStop() { impl_->stopRequest = true; }
bool Session::stopRequested() const { return impl_->limitReached(); }

ScreenView Session::screen() const { return impl_->screenBitmap.view(); }
std::vector<uint8_t> Session::screenRGB888() const { return ToRGB888(impl_->screenBitmap.view()); }

void Session::stop() { impl_->stop(); }
bool Session::stopped() const { return impl_->stopped; }

// After the stop this is the list made then, which also has the applet's remaining references and
// stray threads; before it, the ledger's present state.
std::vector<HeldItem> Session::held() const {
    if (impl_->stopped) return impl_->leftBehind;
    return impl_->ledger.held();
}

uint64_t Session::badFrees() const { return impl_->helpers.badFrees(); }
// Points into the session's own record, so it must not be used after the session is destroyed.
const Session::FaultReport* Session::appletFault() const {
    return impl_->fault ? &*impl_->fault : nullptr;
}
uint64_t Session::heapPeak() const { return impl_->ledger.peakBytes(); }
uint64_t Session::heapRefused() const { return impl_->ledger.refusedRequests(); }
const std::vector<std::string>& Session::logLines() const { return impl_->helpers.lines(); }

}  // namespace host
