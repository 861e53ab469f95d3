// cpu_share.cpp - host side: the affinity mask and /proc/stat's runnable tasks.
#include "host/platform/cpu_share.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace host {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int CpuShareLimit() {
    const char* text = getenv(kCpuShareVariable);
    if (!text || !*text) return 0;
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (errno || *end || n < 1) return 0;
    return static_cast<int>(std::min<long>(n, 1 << 20));
}

int RunnableTasks() {
    // The line comes after the per-processor and interrupt lines, which on a big machine run to
    // tens of kilobytes: the whole file, read once (this is asked once per run).
    int fd = open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::string text;
    char chunk[16384];
    for (ssize_t n; text.size() < (4u << 20) && (n = read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(n));
    close(fd);
    static const char kKey[] = "\nprocs_running ";
    size_t at = text.find(kKey);
    if (at == std::string::npos) return -1;
    const char* digits = text.c_str() + at + sizeof kKey - 1;
    char* end = nullptr;
    long tasks = std::strtol(digits, &end, 10);
    if (end == digits || tasks < 0) return -1;
    return static_cast<int>(std::min<long>(tasks, 1 << 20));
}

}  // namespace host
