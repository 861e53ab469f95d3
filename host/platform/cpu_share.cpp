// cpu_share.cpp - host side: the affinity mask and the run's share.
#include "host/platform/cpu_share.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace host {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    // Reached when the mask cannot be read; hardware_concurrency may answer 0 for unknown, hence
    // the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int CpuShareLimit() {
    const char* text = getenv(kCpuShareVariable);
    if (!text || !*text) return 0;
    // strtol sets errno on overflow but never clears it, so an old error would reject a good
    // value.
    errno = 0;
    char* end = nullptr;
    long n = std::strtol(text, &end, 10);
    // "4" passes; "4x" stops at the x, and "0" is below 1.
    if (errno || *end || n < 1) return 0;
    return static_cast<int>(std::min<long>(n, 1 << 20));
}

}  // namespace host
