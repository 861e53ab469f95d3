// tick_count.cpp - host side: velkar_tick_count, exactly N ticks of an applet with no GL, for
// counting their instructions with callgrind.
//
//   valgrind --tool=callgrind --collect-atstart=no build/bench/velkar_tick_count velkar_02 1000
// Collection is switched on for the N ticks only (after start-up and 100 ticks of warm-up), so
// the "Collected" total callgrind prints is the instructions of N ticks: the applet's code, the
// frame, the binding and the host's timer queue and module entry, with null graphics. Virtual
// time and null graphics make the count the same from run to run. Outside valgrind the program
// just runs the ticks and prints their time. bench/tick_count.sh runs all three apps.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/measure.h"
#include "bench/null_session.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: velkar_tick_count APP [TICKS]   (TICKS: 1000 by default)\n");
        return 2;
    }
    uint64_t ticks = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    if (ticks == 0) {
        std::fprintf(stderr, "velkar_tick_count: TICKS must be a positive number\n");
        return 2;
    }
    std::string error;
    auto folder = velkar::bench::FindAppFolder(argv[1], &error);
    auto n = folder ? velkar::bench::NullSession::Open(*folder, false, &error) : nullptr;
    if (!n) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    n->ticks(100);
    uint64_t t0 = velkar::bench::WallNs();
    CALLGRIND_TOGGLE_COLLECT;
    uint64_t done = n->ticks(ticks);
    CALLGRIND_TOGGLE_COLLECT;
    uint64_t t1 = velkar::bench::WallNs();
    if (done != ticks) {
        std::fprintf(stderr, "velkar_tick_count: %s swapped %llu frames in %llu ticks\n", argv[1],
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(ticks));
        return 1;
    }
    std::printf("%s: %llu ticks on null graphics%s", argv[1],
                static_cast<unsigned long long>(ticks),
                RUNNING_ON_VALGRIND ? " (instructions: callgrind's Collected total)\n" : "");
    if (!RUNNING_ON_VALGRIND)
        std::printf(", %.1f ns a tick\n",
                    static_cast<double>(t1 - t0) / static_cast<double>(ticks));
    return 0;
}
