// shell_interposer.cpp - host side (benchmarks and perf tests): the measuring shell table, the
// null GL and EGL tables and the timed wrappers around the host's own tables.
#include "bench/shell_interposer.h"

#include "frame/inert_service.h"

#include <chrono>

namespace velkar::bench {

namespace {

// --- state: one interposer at a time; tables live as long as the program -----------------------

ShellInterposer* gCurrent = nullptr;
// Null while nothing is installed; Uninstall() relies on that to be callable at any time.
Shell* gShell = nullptr;
const ShellOps* gHostShellOps = nullptr;
ShellOps gShellOps;
Graphics gGraphics = Graphics::Mesa;
bool gTimeTicks = false;
GraphicsStats gStats;
// Kept apart from gStats, which a new interposer and resetStats() both clear.
uint64_t gNullSwaps = 0;

// The host's tables behind the timed wrappers (taken from the objects as they are made).
const GLServiceOps* gHostGL = nullptr;
// Filled when the EGL service is created; the timed wrappers call through it, so they work only
// after that.
const EGLServiceOps* gHostEGL = nullptr;
// The tables handed out: a copy of the chosen one with the host object's AddRef and Release.
GLServiceOps gGLOps;
EGLServiceOps gEGLOps;

// The steady clock does not go backwards, so the unsigned differences taken in Stopwatch cannot
// wrap.
uint64_t NowNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Adds the time from its making to its end to a total.
class Stopwatch {
  public:
    explicit Stopwatch(uint64_t& total) : total_(total), start_(NowNs()) {}
    // Runs after a wrapper's return expression has been evaluated, so the forwarded call is inside
    // the measured time.
    ~Stopwatch() { total_ += NowNs() - start_; }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

  private:
    // A reference, so the total must outlive the stopwatch. start_ is declared after it and so is
    // read last, just before the measured work.
    uint64_t& total_;
    uint64_t start_;
};

// --- null GL ---------------------------------------------------------------------------------

GLuint gNextTexture = 1;

// The counter is shared by all null tables and is not reset by a new interposer: after a call for
// 2 names gives 1 and 2, the next name is 3. A null array or a count of zero or less uses up no
// names.
void GL_APIENTRY NullGenTextures(GLsizei n, GLuint* names) {
    for (GLsizei i = 0; names && i < n; ++i) names[i] = gNextTexture++;
}

GLServiceOps MakeNullGL() {
    GLServiceOps ops = velkar::kInertGLOps;
    ops.glGenTextures = NullGenTextures;
    return ops;
}

// --- null EGL: handles that are only handles -----------------------------------------------------

EGLDisplay const kNullDisplay = reinterpret_cast<EGLDisplay>(0xD1);
EGLConfig const kNullConfig = reinterpret_cast<EGLConfig>(0xC1);
// These handles are non-null so that comparisons with EGL_NO_SURFACE and EGL_NO_CONTEXT see
// success; the null functions never dereference them.
EGLSurface const kNullSurface = reinterpret_cast<EGLSurface>(0x51);
EGLContext const kNullContext = reinterpret_cast<EGLContext>(0xC7);

EGLint EGLAPIENTRY NullGetError() { return EGL_SUCCESS; }
EGLDisplay EGLAPIENTRY NullGetDisplay(EGLNativeDisplayType) { return kNullDisplay; }
// Stands in for eglInitialize. It leaves the two version outputs unwritten, so the caller's
// variables keep their values.
EGLBoolean EGLAPIENTRY NullTrue3(EGLDisplay, EGLint*, EGLint*) { return EGL_TRUE; }
EGLBoolean EGLAPIENTRY NullTerminate(EGLDisplay) { return EGL_TRUE; }
// Follows EGL's two-step query: a null array asks how many configs exist and gets 1. With an
// array, the count is what was stored: 1 for a size of 4, 0 for a size of 0.
EGLBoolean EGLAPIENTRY NullGetConfigs(EGLDisplay, EGLConfig* configs, EGLint size, EGLint* count) {
    EGLint n = configs ? (size > 0 ? 1 : 0) : 1;
    if (configs && n) configs[0] = kNullConfig;
    if (count) *count = n;
    return EGL_TRUE;
}
EGLSurface EGLAPIENTRY NullCreateWindowSurface(EGLDisplay, EGLConfig, EGLNativeWindowType,
                                               const EGLint*) {
    return kNullSurface;
}
EGLBoolean EGLAPIENTRY NullDestroySurface(EGLDisplay, EGLSurface) { return EGL_TRUE; }
EGLContext EGLAPIENTRY NullCreateContext(EGLDisplay, EGLConfig, EGLContext, const EGLint*) {
    return kNullContext;
}
EGLBoolean EGLAPIENTRY NullDestroyContext(EGLDisplay, EGLContext) { return EGL_TRUE; }
EGLBoolean EGLAPIENTRY NullMakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext) {
    return EGL_TRUE;
}
EGLBoolean EGLAPIENTRY NullSwapBuffers(EGLDisplay, EGLSurface) {
    ++gNullSwaps;
    ++gStats.swaps;
    return EGL_TRUE;
}

// Starts from the inert table, so an operation not replaced here keeps its inert version.
EGLServiceOps MakeNullEGL() {
    EGLServiceOps ops = velkar::kInertEGLOps;
    ops.eglGetError = NullGetError;
    ops.eglGetDisplay = NullGetDisplay;
    ops.eglInitialize = NullTrue3;
    ops.eglTerminate = NullTerminate;
    ops.eglGetConfigs = NullGetConfigs;
    ops.eglCreateWindowSurface = NullCreateWindowSurface;
    ops.eglDestroySurface = NullDestroySurface;
    ops.eglCreateContext = NullCreateContext;
    ops.eglDestroyContext = NullDestroyContext;
    ops.eglMakeCurrent = NullMakeCurrent;
    ops.eglSwapBuffers = NullSwapBuffers;
    return ops;
}

// --- timed wrappers around the host's tables --------------------------------------------------

#define VELKAR_GL_ENTRY(ret, name, params, args) \
    ret GL_APIENTRY Timed_##name params {        \
        ++gStats.glCalls;                        \
        Stopwatch watch(gStats.glNs);            \
        return gHostGL->name args;               \
    }
// Unlike the GL wrapper, this one adds time but counts no calls.
#define VELKAR_EGL_ENTRY(ret, name, params, args) \
    ret EGLAPIENTRY Timed_##name params {         \
        Stopwatch watch(gStats.eglNs);            \
        return gHostEGL->name args;               \
    }
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY

// Used instead of the generated swap wrapper, so that swap time goes to swapNs and stays out of
// eglNs. The count rises before the call, so a failed swap is counted too.
EGLBoolean EGLAPIENTRY TimedSwap(EGLDisplay dpy, EGLSurface surface) {
    ++gStats.swaps;
    Stopwatch watch(gStats.swapNs);
    return gHostEGL->eglSwapBuffers(dpy, surface);
}

// The entry list is expanded into positional initializers, so its order must match the order of
// the fields in GLServiceOps. The leading nulls fill the object slot, which
// InterposedCreateInstance() overwrites; the EGL macro expands to nothing here.
GLServiceOps MakeTimedGL() {
    return GLServiceOps{
        {nullptr, nullptr},
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args) Timed_##name,
#define VELKAR_EGL_ENTRY(ret, name, params, args)
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
}

EGLServiceOps MakeTimedEGL() {
    EGLServiceOps ops = {
        {nullptr, nullptr},
        nullptr,
#define VELKAR_GL_ENTRY(ret, name, params, args)
#define VELKAR_EGL_ENTRY(ret, name, params, args) Timed_##name,
#include "frame/gl_entry_points.def"
#undef VELKAR_GL_ENTRY
#undef VELKAR_EGL_ENTRY
    };
    // Must follow the initializer, which has put the generated Timed_eglSwapBuffers in this field.
    ops.eglSwapBuffers = TimedSwap;
    return ops;
}

// --- timed ticks: the applet's callback runs inside a trampoline ---------------------------------

// The applets arm one callback each (FrameTick); a few slots cover every user pointer seen.
struct TickSlot {
    // Null marks a free slot.
    void* user = nullptr;
    TimerCallback callback = nullptr;
};
TickSlot gTicks[8];

TimerCallback CallbackOf(void* user) {
    for (const TickSlot& s : gTicks)
        if (s.user == user) return s.callback;
    return nullptr;
}

// Updates the slot of a known user pointer or takes the first free one, so a second callback for
// the same pointer replaces the first. Slots are emptied only by a new interposer; once all 8 are
// taken, a ninth pointer gets false and its timer runs untimed.
bool Remember(void* user, TimerCallback callback) {
    for (TickSlot& s : gTicks) {
        if (s.user == user || !s.user) {
            s.user = user;
            s.callback = callback;
            return true;
        }
    }
    return false;
}

void TimedTick(void* user) {
    // Copied before the call, because the callback may arm its timer again and so rewrite its own
    // slot while it runs.
    TimerCallback callback = CallbackOf(user);
    if (!callback) return;
    ++gStats.ticks;
    Stopwatch watch(gStats.tickNs);
    callback(user);
}

// --- the shell table -----------------------------------------------------------------------

int InterposedCreateInstance(Shell* self, ClassId cls, void** out) {
    // The host makes the object first; a failure, an empty result or Mesa mode passes through
    // unchanged.
    int status = gHostShellOps->CreateInstance(self, cls, out);
    if (status != StatusSuccess || !out || !*out || gGraphics == Graphics::Mesa) return status;
    if (cls == ClsGLService) {
        auto* service = static_cast<GLService*>(*out);
        // The host's table has to be saved before service->ops is replaced, or the timed wrappers
        // would have nothing to forward to.
        gHostGL = service->ops;
        gGLOps = gGraphics == Graphics::Null ? MakeNullGL() : MakeTimedGL();
        gGLOps.object = service->ops->object;  // the host object's own AddRef and Release
        service->ops = &gGLOps;
    } else if (cls == ClsEGLService) {
        auto* service = static_cast<EGLService*>(*out);
        gHostEGL = service->ops;
        gEGLOps = gGraphics == Graphics::Null ? MakeNullEGL() : MakeTimedEGL();
        gEGLOps.object = service->ops->object;
        service->ops = &gEGLOps;
    }
    return status;
}

// The callback is stored before the timer is armed, so TimedTick() can find it by the user
// pointer. Remember() runs only when ticks are timed and the callback is not null.
int InterposedSetTimer(Shell* self, int32_t ms, TimerCallback callback, void* user) {
    if (!gTimeTicks || !callback || !Remember(user, callback))
        return gHostShellOps->SetTimer(self, ms, callback, user);
    return gHostShellOps->SetTimer(self, ms, TimedTick, user);
}

int InterposedCancelTimer(Shell* self, TimerCallback callback, void* user) {
    // The host knows a timed timer by TimedTick, so the cancel must name that function too. A
    // callback that does not match the remembered one is passed on as it is.
    if (gTimeTicks && callback && CallbackOf(user) == callback) callback = TimedTick;
    return gHostShellOps->CancelTimer(self, callback, user);
}

// Restores the host's table only if this one is still in place, so a table put over it later is
// left alone.
void Uninstall() {
    if (gShell && gShell->ops == &gShellOps) gShell->ops = gHostShellOps;
    gCurrent = nullptr;
    gShell = nullptr;
}

}  // namespace

ShellInterposer::ShellInterposer(Shell* shell, Graphics graphics, bool timeTicks) {
    Uninstall();  // one at a time: the newest wins
    gCurrent = this;
    gShell = shell;
    gGraphics = graphics;
    gTimeTicks = timeTicks;
    gStats = GraphicsStats{};
    for (TickSlot& s : gTicks) s = TickSlot{};
    // Read only after Uninstall(): on the same shell, shell->ops would otherwise still be
    // gShellOps, and the wrappers would forward to themselves without end.
    gHostShellOps = shell->ops;
    // A full copy, so operations other than the three replaced below go straight to the host.
    gShellOps = *shell->ops;
    gShellOps.CreateInstance = InterposedCreateInstance;
    gShellOps.SetTimer = InterposedSetTimer;
    gShellOps.CancelTimer = InterposedCancelTimer;
    shell->ops = &gShellOps;
}

// An older interposer that has been displaced does nothing here, so it cannot remove the newer
// one.
ShellInterposer::~ShellInterposer() {
    if (gCurrent == this) Uninstall();
}

// These accessors read state shared by the whole program, so an older interposer reports the
// newest one's mode and figures.
Graphics ShellInterposer::graphics() const { return gGraphics; }
const GraphicsStats& ShellInterposer::stats() const { return gStats; }
void ShellInterposer::resetStats() { gStats = GraphicsStats{}; }

const GLServiceOps& NullGLOps() {
    static const GLServiceOps ops = MakeNullGL();
    return ops;
}

// Swaps made through this table raise the same counters as those of an installed null service.
const EGLServiceOps& NullEGLOps() {
    static const EGLServiceOps ops = MakeNullEGL();
    return ops;
}

uint64_t NullSwapCount() { return gNullSwaps; }

}  // namespace velkar::bench
