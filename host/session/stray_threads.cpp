// stray_threads.cpp - host side (session): finding the threads that run a module's code.
#include "host/session/stray_threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace host {

namespace {

// How much of a waiting thread's stack is looked at, from its stack pointer up.
constexpr size_t kStackBytes = 64 * 1024;
// A thread that runs (not in a system call) is looked at again, this many times.
constexpr int kRunningLooks = 50;

struct Search {
    uintptr_t base;
    std::vector<CodeRange>* code;
};

int Segments(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    if (info->dlpi_addr != s->base) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_LOAD && (p.p_flags & PF_X))
            s->code->push_back(
                CodeRange{info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz});
    }
    return 1;
}

bool InCode(const std::vector<CodeRange>& code, uint64_t address) {
    for (const CodeRange& r : code)
        if (address >= r.start && address < r.end) return true;
    return false;
}

// "NR a1 .. a6 SP PC" of a thread in a system call; false for one that runs.
bool Waiting(pid_t tid, uint64_t* sp, uint64_t* pc) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", tid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[256] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0 || std::strncmp(text, "running", 7) == 0) return false;
    // The last two fields.
    std::string line(text, static_cast<size_t>(n));
    size_t last = line.find_last_of(' ');
    if (last == std::string::npos) return false;
    size_t before = line.find_last_of(' ', last - 1);
    if (before == std::string::npos) return false;
    *sp = std::strtoull(line.c_str() + before + 1, nullptr, 16);
    *pc = std::strtoull(line.c_str() + last + 1, nullptr, 16);
    return true;
}

bool StackReachesCode(int mem, uint64_t sp, uint64_t pc, const std::vector<CodeRange>& code) {
    if (InCode(code, pc)) return true;
    static thread_local std::vector<uint64_t> words(kStackBytes / 8);
    ssize_t got = pread(mem, words.data(), kStackBytes, static_cast<off_t>(sp & ~uint64_t(7)));
    for (ssize_t i = 0; i < got / 8; ++i)
        if (InCode(code, words[static_cast<size_t>(i)])) return true;
    // Near the top of the stack a full read fails: read it in pages.
    if (got < 0) {
        for (uint64_t at = sp & ~uint64_t(4095); at < sp + kStackBytes; at += 4096) {
            uint64_t page[512];
            if (pread(mem, page, sizeof page, static_cast<off_t>(at)) != sizeof page) break;
            for (uint64_t w : page)
                if (InCode(code, w)) return true;
        }
    }
    return false;
}

}  // namespace

std::vector<CodeRange> CodeOf(uintptr_t base) {
    std::vector<CodeRange> code;
    Search search{base, &code};
    dl_iterate_phdr(Segments, &search);
    return code;
}

std::vector<pid_t> ThreadsInCode(const std::vector<CodeRange>& code) {
    std::vector<pid_t> found;
    if (code.empty()) return found;
    pid_t self = gettid();
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return found;
    std::vector<pid_t> tids;
    while (dirent* e = readdir(dir)) {
        pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
        if (tid > 0 && tid != self) tids.push_back(tid);
    }
    closedir(dir);
    int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    for (pid_t tid : tids) {
        uint64_t sp = 0, pc = 0;
        bool waiting = false;
        for (int look = 0; look < kRunningLooks && !(waiting = Waiting(tid, &sp, &pc)); ++look)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // A thread that keeps running cannot be read; one that waits is judged by its stack.
        if (waiting && mem >= 0 && StackReachesCode(mem, sp, pc, code)) found.push_back(tid);
    }
    if (mem >= 0) close(mem);
    return found;
}

}  // namespace host
