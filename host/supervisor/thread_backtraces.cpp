// thread_backtraces.cpp - host side, velkar: seize, interrupt, unwind and release each thread.
#include "host/supervisor/thread_backtraces.h"

#include <cxxabi.h>
#include <dirent.h>
#include <libunwind-ptrace.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace host {

namespace {

std::vector<pid_t> ThreadsOf(pid_t pid) {
    std::vector<pid_t> tids;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return tids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long tid = std::strtol(e->d_name, &end, 10);
        // Requiring the whole name to be a positive number drops the "." and ".." entries.
        if (end && !*end && tid > 0) tids.push_back(static_cast<pid_t>(tid));
    }
    closedir(d);
    return tids;
}

std::string ThreadName(pid_t pid, pid_t tid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string Demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    // A name that is not a mangled C++ one, such as a plain C function, fails to demangle and is
    // returned as it stands. The demangler allocates its result with malloc, hence the free.
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// Waits (a bounded while) for the seized thread to stop after PTRACE_INTERRUPT.
bool WaitStopped(pid_t tid) {
    // Up to 500 polls a millisecond apart, so about half a second. WNOHANG keeps a thread that
    // does not stop from blocking velkar, and __WALL makes waitpid accept threads made by clone as
    // well.
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        pid_t got = waitpid(tid, &status, __WALL | WNOHANG);
        if (got == tid) return WIFSTOPPED(status);
        if (got < 0 && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The thread must be attached and stopped, since libunwind reads its registers and memory through
// ptrace. Frames found before a failure are kept, so a partial backtrace is still reported.
void Unwind(pid_t tid, unw_addr_space_t space, int maxFrames, ThreadBacktrace* out) {
    void* context = _UPT_create(tid);
    if (!context) return;
    unw_cursor_t cursor;
    if (unw_init_remote(&cursor, space, context) == 0) {
        for (int n = 0; n < maxFrames; ++n) {
            unw_word_t pc = 0;
            if (unw_get_reg(&cursor, UNW_REG_IP, &pc) != 0 || pc == 0) break;
            FrameAddress frame;
            frame.pc = pc;
            char name[512];
            unw_word_t offset = 0;
            if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) {
                frame.function = Demangled(name);
                frame.offset = offset;
            }
            out->frames.push_back(frame);
            // Zero means the outermost frame was reached and a negative value that unwinding
            // failed; both end the walk.
            if (unw_step(&cursor) <= 0) break;
        }
    }
    _UPT_destroy(context);
}

}  // namespace

bool CaptureThreadBacktraces(pid_t pid, int maxFrames, std::vector<ThreadBacktrace>* out,
                             std::string* why) {
    out->clear();
    unw_addr_space_t space = unw_create_addr_space(&_UPT_accessors, 0);
    if (!space) {
        if (why) *why = "libunwind has no remote address space";
        return false;
    }
    std::string firstRefusal;
    for (pid_t tid : ThreadsOf(pid)) {
        // Seizing attaches without stopping the thread, which is why an interrupt and a wait
        // follow. A refused thread is skipped, and only the first reason is kept for why.
        if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
            if (firstRefusal.empty())
                firstRefusal = std::string("the kernel refused to attach: ") + std::strerror(errno);
            continue;
        }
        ThreadBacktrace thread;
        thread.tid = tid;
        thread.name = ThreadName(pid, tid);
        // A thread that does not stop in time is still listed with its name, but without frames.
        // Each thread is handled and released before the next, so the backtraces do not all show
        // the same instant.
        if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) == 0 && WaitStopped(tid))
            Unwind(tid, space, maxFrames, &thread);
        ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
        out->push_back(std::move(thread));
    }
    unw_destroy_addr_space(space);
    // The event thread (the process's first) leads.
    for (size_t i = 0; i < out->size(); ++i)
        if ((*out)[i].tid == pid && i) std::swap((*out)[0], (*out)[i]);
    // The reason is given only when no thread at all was seized; refusals beside a success are not
    // reported.
    if (out->empty() && why) *why = firstRefusal.empty() ? "no thread to attach to" : firstRefusal;
    return !out->empty();
}

}  // namespace host
