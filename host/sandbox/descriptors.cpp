// descriptors.cpp - host side, applet process: closing what the process inherited and setting
// its standard descriptors.
#include "host/sandbox/descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace host::sandbox {

namespace {

// Rebuilds the process's descriptor table in three calls made in order: close all but the kept
// ones, make an output pipe if none was given, then fill 0 to 2. The closing leaves 0 to 2 free,
// so descriptors opened next can land there, and the later calls allow for that. Failure messages
// read errno, so it must still hold the failing call's value.
std::string Failed(const std::string& what) {
    return "velkar: cannot start the applet's process: " + what + ": " + strerror(errno);
}

// Closes first..last; close_range where the kernel has it (5.9), one by one elsewhere.
void CloseRange(unsigned first, unsigned last) {
    if (first > last) return;
    if (close_range(first, last, 0) == 0) return;
    rlimit limit{};
    unsigned most = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                        ? static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur, INT_MAX))
                        : 65536U;
    // With last at UINT_MAX the test fd <= last cannot fail, so most is what ends the loop.
    for (unsigned fd = first; fd <= last && fd < most; ++fd) close(static_cast<int>(fd));
}

// fd moved to the lowest free number above 2, close-on-exec.
int Above2(int fd) {
    if (fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // close may change errno, which the caller's message reads after a failed fcntl.
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

}  // namespace

bool CloseAllDescriptorsBut(const std::vector<int>& keep, std::string* error) {
    std::vector<int> sorted = keep;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int fd : sorted) {
        if (fd <= 2) {
            *error = "velkar: cannot start the applet's process: descriptor " + std::to_string(fd) +
                     " to keep is a standard one (0 to 2)";
            return false;
        }
        if (fcntl(fd, F_GETFD) < 0) {
            *error = Failed("descriptor " + std::to_string(fd) + " to keep");
            return false;
        }
    }
    unsigned next = 0;
    for (int fd : sorted) {
        // Closes the gap before each kept number: keeping 5 and 3 closes 0 to 2, then 4, then 6
        // and up. Every fd is above 2, so fd - 1 cannot wrap, and neighbours give an empty range
        // that CloseRange skips.
        CloseRange(next, static_cast<unsigned>(fd) - 1);
        next = static_cast<unsigned>(fd) + 1;
    }
    CloseRange(next, UINT_MAX);
    return true;
}

bool MakeOutputPipe(int* readEnd, int* writeEnd, std::string* error) {
    int ends[2];
    // With 0 to 2 closed, the ends come back as 0 and 1, so Above2 moves them: if only 3 is kept,
    // they become 4 and 5.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        *error = Failed("output pipe");
        return false;
    }
    *readEnd = Above2(ends[0]);
    *writeEnd = Above2(ends[1]);
    if (*readEnd < 0 || *writeEnd < 0) {
        *error = Failed("output pipe");
        if (*readEnd >= 0) close(*readEnd);
        if (*writeEnd >= 0) close(*writeEnd);
        return false;
    }
    return true;
}

bool SetStandardDescriptors(int output, std::string* error) {
    if (output <= 2) {
        *error = "velkar: cannot start the applet's process: its output descriptor " +
                 std::to_string(output) + " is a standard one (0 to 2)";
        return false;
    }
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) {
        *error = Failed("/dev/null");
        return false;
    }
    bool ok = dup2(null, 0) == 0 && dup2(output, 1) == 1 && dup2(output, 2) == 2;
    if (!ok) *error = Failed("standard descriptors");
    // With 0 free, open returned 0 itself and dup2(0, 0) changed nothing; closing it would take
    // standard input away again.
    if (null > 2) close(null);
    close(output);
    return ok;
}

}  // namespace host::sandbox
