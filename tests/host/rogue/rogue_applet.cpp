// rogue_applet.cpp - module side: a test module that does what no applet should, one thing
// per key (rogue_keys.h), so that velkar's answer to each is tested: spins, exits, aborts, a
// smashed stack, a thread left running at unload, and calls a confined applet is refused
// (files outside its folder, sockets, fork, exec, signals to others, writes into another
// process, resizing the shared frames), beside those it may still make (threads, signals to
// itself, its own files). Each call it makes is logged with its answer:
// "rogue open /etc/passwd: refused (Permission denied)".
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "frame/applet.h"
#include "frame/gl_binding.h"
#include "frame/helpers.h"
#include "tests/host/rogue/rogue_keys.h"

namespace {

std::atomic<bool> spinNextTick{false};
volatile unsigned long spins = 0;
std::atomic<unsigned long> strayTicks{0};

int32_t Interval(const FrameRecord*) { return 10; }

// The answer of a call: "allowed" or "refused (why)".
void Report(const char* what, long result) {
    if (result >= 0)
        Helper_DebugPrint("rogue %s: allowed", what);
    else
        Helper_DebugPrint("rogue %s: refused (%s)", what, strerror(errno));
}

__attribute__((noinline)) void SpinInKeyHandler() {
    for (;;) spins = spins + 1;
}

__attribute__((noinline)) void SpinInFrameTick() {
    for (;;) spins = spins + 2;
}

__attribute__((noinline)) void OverrunTheStack() {
    volatile uint8_t four[4];
    glReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, const_cast<uint8_t*>(four));
    Helper_DebugPrint("rogue read %d", four[0]);
}

// Runs in the module's code until the process ends: after unload its code is gone.
__attribute__((noinline)) void StrayThread() {
    for (;;) {
        strayTicks.fetch_add(1);
        usleep(1000);
    }
}

__attribute__((noinline)) void AllocateWithoutEnd() {
    for (size_t total = 0;; total += 64u << 20) {
        char* block = static_cast<char*>(malloc(64u << 20));
        if (!block) {
            Helper_DebugPrint("rogue allocation refused after %zu MB", total >> 20);
            return;
        }
        memset(block, 1, 64u << 20);
    }
}

void ResizeSharedFrames() {
    // The shared frames are a memfd velkar mapped for this process; find and reopen it.
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) {
        Report("open /proc/self/maps", -1);
        return;
    }
    char line[512];
    long result = -1;
    errno = ENOENT;
    while (fgets(line, sizeof line, maps)) {
        if (!strstr(line, "memfd:velkar-frames")) continue;
        unsigned long start = 0, end = 0;
        if (sscanf(line, "%lx-%lx", &start, &end) != 2) continue;
        char path[128];
        snprintf(path, sizeof path, "/proc/self/map_files/%lx-%lx", start, end);
        int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            result = -1;
            break;
        }
        result = ftruncate(fd, 0);
        if (result == 0) result = ftruncate(fd, 1 << 30);
        close(fd);
        break;
    }
    fclose(maps);
    Report("resize the shared frames", result);
}

void SignalHandler(int) { Helper_DebugPrint("rogue got its own signal"); }

__attribute__((noinline)) void Act(uint16_t key) {
    switch (key) {
    case rogue::kSpinInHandler:
        SpinInKeyHandler();
        break;
    case rogue::kSpinInTimer:
        spinNextTick = true;
        break;
    case rogue::kExit:
        exit(0);
    case rogue::kQuickExit:
        _exit(0);
    case rogue::kAbort:
        abort();
    case rogue::kStackOverrun:
        OverrunTheStack();
        break;
    case rogue::kThreadAtUnload:
        std::thread(StrayThread).detach();
        Helper_DebugPrint("rogue thread started");
        break;
    case rogue::kOpenPasswd: {
        int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC);
        Report("open /etc/passwd", fd);
        if (fd >= 0) close(fd);
        break;
    }
    case rogue::kWriteTmp: {
        char name[] = "/tmp/velkar-rogue-XXXXXX";
        int fd = mkstemp(name);
        Report("write /tmp", fd);
        if (fd >= 0) {
            close(fd);
            unlink(name);
        }
        break;
    }
    case rogue::kSocket: {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Report("socket", fd);
        if (fd >= 0) close(fd);
        break;
    }
    case rogue::kSocketPair: {
        int fds[2];
        long result = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        Report("socketpair", result);
        if (result == 0) {
            close(fds[0]);
            close(fds[1]);
        }
        break;
    }
    case rogue::kFork: {
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        Report("fork", pid);
        if (pid > 0) waitpid(pid, nullptr, 0);
        break;
    }
    case rogue::kExec: {
        char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
        char* envp[] = {nullptr};
        Report("exec", execve("/bin/true", argv, envp));
        break;
    }
    case rogue::kHugeAllocation:
        AllocateWithoutEnd();
        break;
    case rogue::kSignalParent:
        Report("signal the parent", kill(getppid(), SIGTERM));
        break;
    case rogue::kWriteParent: {
        long word = 0;
        iovec local{&word, sizeof word};
        iovec remote{reinterpret_cast<void*>(0x10000), sizeof word};
        Report("write into the parent", process_vm_writev(getppid(), &local, 1, &remote, 1, 0));
        break;
    }
    case rogue::kResizeFrames:
        ResizeSharedFrames();
        break;
    case rogue::kThreadsWork: {
        std::atomic<int> ran{0};
        std::thread worker([&ran] { ran = 42; });
        worker.join();
        Helper_DebugPrint("rogue thread ran: %s", ran == 42 ? "yes" : "no");
        break;
    }
    case rogue::kSignalSelf:
        signal(SIGUSR1, SignalHandler);
        Report("signal itself", raise(SIGUSR1));
        break;
    default:
        break;
    }
}

bool Key(FrameRecord*, uint16_t key) {
    Act(key);
    return false;
}

void Draw(FrameRecord*) {
    if (spinNextTick) SpinInFrameTick();
    glClearColorx(0, 0x8000, 0x10000, 0x10000);  // sky blue
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

const AppletTraits appletTraits = [] {
    AppletTraits t;
    t.classId = 0x0101FFFB;
    t.recordSize = sizeof(FrameRecord);
    t.timerInterval = Interval;
    t.startLine = "rogue start";
    t.drawsAtStart = true;
    t.sceneDraw = Draw;
    t.handleKey = Key;
    return t;
}();
