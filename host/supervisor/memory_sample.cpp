// memory_sample.cpp - host side, velkar: RssAnon read from /proc.
#include "host/supervisor/memory_sample.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace host {

bool ParseRssAnon(const std::string& status, uint64_t* bytes) {
    size_t at = 0;
    for (;;) {
        at = status.find("RssAnon:", at);
        if (at == std::string::npos) return false;
        // The name must start a line, because the process's own name also appears in this file and
        // could contain the same text.
        if (at == 0 || status[at - 1] == '\n') break;
        at += 1;
    }
    const char* p = status.c_str() + at + std::strlen("RssAnon:");
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull would also accept a sign and wrap a negative number, so a digit is required first.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    unsigned long long kb = std::strtoull(p, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    // The bound keeps the shift by 10 from losing high bits, and also catches strtoull's
    // ULLONG_MAX on overflow. A value of 2048 kB gives 2097152 bytes.
    if (std::strncmp(end, "kB", 2) != 0 || kb > (UINT64_MAX >> 10)) return false;
    *bytes = static_cast<uint64_t>(kb) << 10;
    return true;
}

bool ReadPrivateResident(pid_t pid, uint64_t* bytes) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[4096];
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    return ParseRssAnon(std::string(text, static_cast<size_t>(n)), bytes);
}

}  // namespace host
