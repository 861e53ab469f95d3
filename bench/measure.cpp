// measure.cpp - host side (benchmarks): clocks, peak memory and the machine's description.
#include "bench/measure.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace velkar::bench {

namespace {

// Reads clocks through clock_gettime, and memory, processor and load figures from the kernel's
// text files under /proc. The functions keep no state of their own; what ties two of them together
// is the kernel's peak mark, which ResetPeakRss lowers and PeakRssKiB reads. To get the peak of
// one piece of work, reset, run it, then read. An unreadable file gives a fallback, such as 0 or
// "unknown processor", and not an error.
uint64_t ClockNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace

uint64_t WallNs() { return ClockNs(CLOCK_MONOTONIC); }
uint64_t ProcessCpuNs() { return ClockNs(CLOCK_PROCESS_CPUTIME_ID); }
uint64_t ThreadCpuNs() { return ClockNs(CLOCK_THREAD_CPUTIME_ID); }

bool ResetPeakRss() {
    std::ofstream f("/proc/self/clear_refs");
    if (!f) return false;
    f << "5";  // resets the peak resident set size to the current one
    // The stream buffers the write, so a refusal by the kernel shows up in the stream state only
    // after this flush.
    f.flush();
    return static_cast<bool>(f);
}

uint64_t PeakRssKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Skips the six characters of "VmHWM:"; the extraction then passes over the padding
            // and stops before the unit, so "VmHWM:   1234 kB" gives 1234.
            std::istringstream in(line.substr(6));
            uint64_t kib = 0;
            in >> kib;
            return kib;
        }
    }
    return 0;
}

std::string MachineDescription() {
    std::string cpu = "unknown processor";
    std::ifstream f("/proc/cpuinfo");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("model name", 0) == 0) {
            size_t colon = line.find(':');
            if (colon != std::string::npos) cpu = line.substr(colon + 2);
            break;
        }
    }
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    utsname u{};
    uname(&u);
    std::ostringstream out;
    out << cpu << " (" << cpus << " logical CPUs), " << u.sysname << " " << u.release;
    return out.str();
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Takes its own copy, so sorting leaves the caller's order alone. {5, 1, 3} gives 3; {4, 1, 3, 2}
// gives (2 + 3) / 2 = 2.5; an empty vector gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace velkar::bench
