// shell_interposer.h - host side (benchmarks and perf tests): a measuring layer over a session's
// shell.
//
// The module reaches every service through the shell's operation table, so the benchmarks put
// their own table in front of the host's: Shell_CreateInstance still makes the host's GL and
// EGL service objects, but hands them out with the operation table the measurement asks for.
//   Mesa    the host's own tables, untouched (the interposer only counts nothing);
//   Null    a GL service whose every operation does nothing and an EGL service that plays a
//           working display, surface and context without any GL work (swaps are counted);
//   Timed   the host's own tables, each call timed on the steady clock.
// With timeTicks every timer callback (the applet's tick) runs inside a trampoline that times it.
// One interposer at a time. Install it after Session::Open and before the applet starts.
#pragma once

#include <cstdint>

#include "frame/platform.h"

namespace velkar::bench {

enum class Graphics { Mesa, Null, Timed };

// What the services saw since the interposer was installed (or since Reset).
struct GraphicsStats {
    uint64_t glCalls = 0;  // Timed only: GL operations called
    uint64_t swaps = 0;    // Null and Timed: eglSwapBuffers calls
    uint64_t ticks = 0;    // timeTicks: timer callbacks run
    uint64_t glNs = 0;     // Timed: time inside GL operations
    uint64_t swapNs = 0;   // Timed: time inside eglSwapBuffers (readback and screen copy)
    uint64_t eglNs = 0;    // Timed: time inside the other EGL operations
    uint64_t tickNs = 0;   // timeTicks: time inside timer callbacks (GL and swap included)
};

class ShellInterposer {
  public:
    ShellInterposer(Shell* shell, Graphics graphics, bool timeTicks = false);
    // Puts the host's shell table back. Service objects made meanwhile keep the tables they got
    // (those live as long as the program), so the session may stop after this.
    ~ShellInterposer();
    ShellInterposer(const ShellInterposer&) = delete;
    ShellInterposer& operator=(const ShellInterposer&) = delete;

    Graphics graphics() const;
    const GraphicsStats& stats() const;
    void resetStats();
};

// The null GL operation table (object slot empty): every operation does nothing and answers
// zero, except glGenTextures, which hands out names 1, 2, 3 ... as a GL would.
const GLServiceOps& NullGLOps();
// The null EGL operation table (object slot empty): a display, one config, a surface and a
// context that exist only as handles; every call succeeds and eglGetError answers EGL_SUCCESS.
const EGLServiceOps& NullEGLOps();
// Swaps seen by the null EGL table since the program started.
uint64_t NullSwapCount();

}  // namespace velkar::bench
