// crash_applet.cpp - module side: a test module that faults on purpose, for crash reports.
//
// The frame around a cleared screen; keys 5 to 9 each fault a different way: 5 SIGBUS (reading
// a mapped file cut short), 6 SIGILL (a trap instruction), 7 abort(), 8 SIGFPE (an integer
// divided by zero), 9 SIGSEGV (a write through a null pointer). Key 3 keeps the event handler
// busy for 20 s (an applet that does not return in time), then returns.
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "frame/applet.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"

namespace {

volatile int zero = 0, seven = 7;
int* volatile nowhere = nullptr;

int32_t Interval(const FrameRecord*) { return 10; }

// Reads a page of a file that has been cut to nothing since it was mapped (a memory file: a
// confined applet may make no file on disk).
__attribute__((noinline)) void ReadPastMappedFile() {
    int fd = memfd_create("velkar-crash-bus", MFD_CLOEXEC);
    if (fd < 0) return;
    if (ftruncate(fd, 4096) != 0) return;
    void* mapped = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED || ftruncate(fd, 0) != 0) return;
    Helper_DebugPrint("crash read %d", static_cast<volatile char*>(mapped)[0]);
}

__attribute__((noinline)) void FaultOnPurpose(uint16_t key) {
    Helper_DebugPrint("crash faults on key 0x%04X", key);
    switch (key) {
    case Key5:
        ReadPastMappedFile();
        break;
    case Key6:
        __builtin_trap();
    case Key7:
        abort();
    case Key8:
        Helper_DebugPrint("crash %d", seven / zero);
        break;
    case Key9:
        *nowhere = 1;
        break;
    default:
        break;
    }
}

// Busy on the event thread, as a stuck handler is, for seconds.
__attribute__((noinline)) void BusyFor(int seconds) {
    Helper_DebugPrint("crash busy for %d s", seconds);
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < seconds);
}

bool Key(FrameRecord*, uint16_t key) {
    if (key >= Key5 && key <= Key9) FaultOnPurpose(key);
    if (key == Key3) BusyFor(20);
    return false;
}

void Draw(FrameRecord*) {
    glClearColorx(0x10000, 0x8000, 0, 0x10000);  // orange
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFD;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "crash start";
    t.drawsAtStart = true;
    t.sceneDraw = Draw;
    t.handleKey = Key;
    return t;
}();
