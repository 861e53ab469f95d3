// soak_main.cpp - test side: velkar_soak, the soak as a command.
//
//   velkar_soak [--backend host|fake] [--app NAME]... [--seed S] [--seeds K] [--events N]
//               [--lifetime N]
//
// Runs every named applet (all three by default) for N events with each of the seeds S to
// S + K - 1, on the host library (Mesa, real files and menu) or on the fake platform. Prints one
// line per run and, for a failing run, what failed, the events before it and the command that
// replays it. Exits 0 when every run held.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "soak_driver.h"

namespace {

const char kUsage[] =
    "usage: velkar_soak [--backend host|fake] [--app NAME]... [--seed S] [--seeds K]\n"
    "                   [--events N] [--lifetime N]\n"
    "  N events per applet and seed (default 100000), applet lifetimes of at most --lifetime\n"
    "  events (default 2000), seeds S .. S+K-1 (default 1, 1), every applet by default.\n";

bool Number(const char* text, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 0);
    return end && *end == '\0' && end != text;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velkar::robust;
    std::string backend = "host";
    std::vector<std::string> apps;
    unsigned long long seed = 1, seeds = 1, events = 100000, lifetime = 2000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (a == "--backend" && ok) {
            backend = value;
        } else if (a == "--app" && ok) {
            apps.push_back(value);
        } else if (a == "--seed" && ok) {
            ok = Number(value, seed);
        } else if (a == "--seeds" && ok) {
            ok = Number(value, seeds);
        } else if (a == "--events" && ok) {
            ok = Number(value, events);
        } else if (a == "--lifetime" && ok) {
            ok = Number(value, lifetime) && lifetime > 0;
        } else {
            std::fputs(a == "--help" || a == "-h" ? kUsage : "velkar_soak: bad arguments\n",
                       a == "--help" || a == "-h" ? stdout : stderr);
            return a == "--help" || a == "-h" ? 0 : 2;
        }
        if (!ok) {
            std::fprintf(stderr, "velkar_soak: bad value for %s\n", a.c_str());
            return 2;
        }
        ++i;
    }
    TargetMaker make;
    if (backend == "fake") {
        make = MakeFakeTarget;
    } else if (backend == "host") {
        make = MakeHostTarget;
    } else {
        std::fprintf(stderr, "velkar_soak: no backend %s (host or fake)\n", backend.c_str());
        return 2;
    }
    if (apps.empty())
        for (const AppletCase& a : AllApplets()) apps.push_back(a.name);

    int passed = 0, failed = 0;
    for (const std::string& name : apps) {
        const AppletCase* applet = nullptr;
        for (const AppletCase& a : AllApplets())
            if (a.name == name) applet = &a;
        if (!applet) {
            std::fprintf(stderr, "velkar_soak: no applet %s\n", name.c_str());
            return 2;
        }
        for (unsigned long long s = seed; s < seed + seeds; ++s) {
            SoakOptions options;
            options.seed = s;
            options.events = events;
            options.lifetimeEvents = lifetime;
            SoakReport r = RunSoak(*applet, make, options);
            std::printf("%s %s seed %llu: %llu events, %llu lifetimes, %llu frames: %s\n",
                        name.c_str(), backend.c_str(), s, static_cast<unsigned long long>(r.events),
                        static_cast<unsigned long long>(r.lifetimes),
                        static_cast<unsigned long long>(r.frames), r.ok ? "held" : "FAILED");
            if (r.ok) {
                ++passed;
                continue;
            }
            ++failed;
            std::printf(
                "  %s\n  the events before it:\n%s  replay: %s --backend %s --app %s "
                "--seed %llu --events %llu --lifetime %llu\n",
                r.failure.c_str(), r.recent.c_str(), argv[0], backend.c_str(), name.c_str(), s,
                events, lifetime);
        }
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
