// window_bench.cpp - benchmark: the velkar window against the headless run, and key latency.
//
// Runs each applet on real time for a few seconds headless and in the window at every scale up
// to the largest that fits the desktop, counting the frames it swapped (and, in the window,
// those shown and dropped); then types keys into the window with XTEST at scales 1 and the
// largest and times each press from the X request to the window's present of the first frame
// the applet drew after handling it. Run it under an X server: see docs/bench.md.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/key_typer.h"
#include "host/presenters/window/latency_probe.h"
#include "host/presenters/window/sdl_window.h"
#include "host/session/app_folder.h"
#include "host/session/run_loop.h"
#include "host/session/script.h"
#include "host/session/session.h"

namespace {

// What one invocation measures; the defaults hold for whatever the command line leaves out, and an
// empty apps list is filled in by ParseOptions.
struct Options {
    int seconds = 5;
    int rounds = 3;
    int keys = 40;
    std::vector<std::string> apps;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: velkar_window_bench [--seconds S] [--rounds R] [--keys N] [APP...]\n"
                 "  under an X server, e.g. xvfb-run -a -s '-screen 0 1920x1080x24' ...\n");
}

// Accepts the flags in any order, mixed with app names. A flag given last has no value to take, so
// it falls through to the final branch and is refused. Names are not checked here: an unknown one
// only fails when main looks up its folder.
bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--seconds" || a == "--keys" || a == "--rounds") && i + 1 < argc) {
            int v = std::atoi(argv[++i]);
            // atoi gives 0 for text that is not a number, so this test refuses words as well as
            // zero and negative values.
            if (v <= 0) return false;
            (a == "--seconds" ? o->seconds : a == "--keys" ? o->keys : o->rounds) = v;
        } else if (!a.empty() && a[0] != '-') {
            o->apps.push_back(a);
        } else {
            return false;
        }
    }
    if (o->apps.empty()) o->apps = {"velkar_01", "velkar_02", "velkar_03"};
    return true;
}

// Headless: nothing shown, no input.
class NoPresenter : public host::Presenter {
  public:
    bool open(const host::RunPlan&, std::string*) override { return true; }
    void present(const host::ScreenView&, uint64_t) override {}
};

// RunFor fills in frames only; main copies window from the presenter after a windowed run, so a
// headless run keeps its initial value there.
struct RunCounts {
    uint64_t frames = 0;
    host::FrameTotals window;
};

// One run of ms on the real clock: the triangle's menu item chosen first, as a user would.
bool RunFor(const host::AppFolder& app, host::Presenter& presenter, uint64_t ms, RunCounts* out,
            std::string* error) {
    host::RunPlan plan;
    plan.app = app;
    plan.clock = host::RunClock::Real;
    // The script also sets the length of the run: with ms 5000, velkar_01 gets "tap select; wait
    // 5000" and the other apps "wait 5000".
    plan.keys =
        (app.name == "velkar_01" ? "tap select; " : "") + std::string("wait ") + std::to_string(ms);
    host::RunHandles handles;
    handles.log = nullptr;
    // Lent, not owned: the presenter is the caller's, and the session, local to this function, is
    // gone before it.
    handles.frames = &presenter;
    auto session = host::Session::Open(plan, handles, error);
    if (!session) return false;
    host::RunResult result = host::RunSession(*session);
    out->frames = session->framesSwapped();
    session->stop();
    if (!result.ok) *error = result.error;
    return result.ok;
}

// Nearest rank, without interpolation; v is a copy, so the caller's order survives the sort. Three
// values at 0.5 give index 1, the middle one; four give 1.5 + 0.5 = 2, the upper of the two middle
// ones; forty at 0.95 give 37.55, cut to index 37. An empty list gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// With no samples every time is 0, so read the figures together with samples.
struct Latency {
    double medianMs = 0, p95Ms = 0;          // the X request to the present
    double readMedianMs = 0, readP95Ms = 0;  // the window reading it to the present
    double toSwapMs = 0, toShowMs = 0;       // medians: handed -> swapped, swapped -> shown
    size_t samples = 0;
};

// Pairs each press with the first unused record read at or after it, in one pass over both lists.
// This needs both in time order and on the same clock. Presses sent at 100 and 200 with records
// read at 120 and 210 pair as 100-120 and 200-210.
Latency Summarise(const std::vector<int64_t>& sent, const std::vector<host::KeyLatency>& got) {
    std::vector<double> fromSend, fromRead, toSwap, toShow;
    size_t j = 0;
    for (int64_t s : sent) {
        while (j < got.size() && got[j].readNs < s) ++j;
        // No record is left for this press or any later one; they are left out of the samples
        // instead of counting as zero.
        if (j == got.size()) break;
        const host::KeyLatency& k = got[j];
        fromSend.push_back((k.shownNs - s) / 1e6);
        fromRead.push_back((k.shownNs - k.readNs) / 1e6);
        toSwap.push_back((k.swappedNs - k.handedNs) / 1e6);
        toShow.push_back((k.shownNs - k.swappedNs) / 1e6);
        // A record serves one press only.
        ++j;
    }
    Latency l;
    l.samples = fromSend.size();
    l.medianMs = Percentile(fromSend, 0.5);
    l.p95Ms = Percentile(fromSend, 0.95);
    l.readMedianMs = Percentile(fromRead, 0.5);
    l.readP95Ms = Percentile(fromRead, 0.95);
    l.toSwapMs = Percentile(toSwap, 0.5);
    l.toShowMs = Percentile(toShow, 0.5);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        Usage();
        return 2;
    }
    std::string error;
    auto window = host::SdlWindowPresenter::Create(&error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SDL_Rect usable{0, 0, 0, 0};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Used for the window alone: its default device gives the screen size here, and later its
    // scale and app go to window->open. RunFor builds a plan of its own.
    host::RunPlan config;
    int largest = host::FitScale(config.device.screenWidth(), config.device.screenHeight(),
                                 usable.w, usable.h);
    double loads[3] = {0, 0, 0};
    // A load of -1 in the heading means that the system could not supply one.
    if (getloadavg(loads, 3) < 0) loads[0] = -1;
    std::printf("desktop %dx%d, scales 1-%d, %d s a run, load %.1f\n\n", usable.w, usable.h,
                largest, o.seconds, loads[0]);
    uint64_t ms = static_cast<uint64_t>(o.seconds) * 1000;

    std::printf(
        "frames a second, median of %d rounds (each round runs headless and every scale, "
        "in turn, the order reversed every other round); ratio: window over headless\n\n",
        o.rounds);
    std::printf("| app | headless fps | scale | window fps | ratio | shown/s | dropped/s |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::vector<host::AppFolder> apps;
    for (const std::string& name : o.apps) {
        auto app = host::FindApp(name, host::AppSearchDirs(), &error);
        if (!app) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // Kept for the latency table, which goes through the same folders again.
        apps.push_back(*app);
        // Run 0 is headless, run K the window at scale K.
        std::vector<std::vector<double>> fps(largest + 1), shown(largest + 1), dropped(largest + 1);
        for (int round = 0; round < o.rounds; ++round) {
            for (int i = 0; i <= largest; ++i) {
                // With largest 3, even rounds go 0, 1, 2, 3 and odd rounds 3, 2, 1, 0, so a steady
                // drift in the machine's speed does not always fall on the same scale.
                int run = round % 2 ? largest - i : i;
                RunCounts counts;
                bool ok;
                if (run == 0) {
                    NoPresenter none;
                    ok = RunFor(*app, none, ms, &counts, &error);
                } else {
                    config.scale = run;
                    config.app = *app;
                    // The window must be open at this scale before the session presents to it; if
                    // opening fails, the run is skipped and error holds the reason.
                    ok = window->open(config, &error) && RunFor(*app, *window, ms, &counts, &error);
                    counts.window = window->totals();
                }
                if (!ok) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 1;
                }
                // Divided by the seconds asked for, not by a measured time: 300 frames in a 5 s
                // run count as 60 a second.
                fps[run].push_back(static_cast<double>(counts.frames) / o.seconds);
                shown[run].push_back(static_cast<double>(counts.window.shown) / o.seconds);
                dropped[run].push_back(static_cast<double>(counts.window.dropped) / o.seconds);
            }
        }
        double base = Percentile(fps[0], 0.5);
        for (int scale = 1; scale <= largest; ++scale) {
            // The ratio printed below divides two medians; it is not the median of the ratios of
            // single rounds.
            double f = Percentile(fps[scale], 0.5);
            std::printf("| %s | %.0f | %d | %.0f | %.3f | %.0f | %.0f |\n", app->name.c_str(), base,
                        scale, f, f / base, Percentile(shown[scale], 0.5),
                        Percentile(dropped[scale], 0.5));
        }
        std::fflush(stdout);
    }

    std::printf(
        "\nkey latency, %d presses (Up) each, ms: from the XTEST request / from the window "
        "reading the key, to the present of the first frame drawn after it\n\n",
        o.keys);
    std::printf(
        "| app | scale | median | 95th | read->shown median | 95th | handed->swapped | "
        "swapped->shown | presses |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const host::AppFolder& app : apps) {
        for (int scale : {1, largest}) {
            config.scale = scale;
            config.app = app;
            if (!window->open(config, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            // Asked for again after each open, so that the typer aims at the window now in use.
            unsigned long xWindow = X11WindowOf(window->windowId());
            if (!xWindow) {
                std::fprintf(stderr, "velkar_window_bench: the window is not an X11 window\n");
                return 1;
            }
            host::LatencyProbe probe;
            window->setLatencyProbe(&probe);
            KeyTyper typer(xWindow, o.keys);
            // The typer works alongside RunFor, which occupies this thread until the script ends.
            typer.start();
            RunCounts counts;
            // Long enough for every press: 400 ms, then up to 180 ms a press, and a margin.
            uint64_t needed = 400 + static_cast<uint64_t>(o.keys) * 180 + 500;
            // With the default 40 keys the run lasts 400 + 7200 + 500 = 8100 ms.
            bool ran = RunFor(app, *window, needed, &counts, &error);
            // Joined before its results are read, and also when the run failed.
            typer.join();
            // The probe ends with this pass of the loop, so the window must let go of it before
            // any way out below.
            window->setLatencyProbe(nullptr);
            if (!ran || !typer.ok()) {
                std::fprintf(stderr, "%s\n",
                             ran ? "velkar_window_bench: XTEST failed" : error.c_str());
                return 1;
            }
            Latency l = Summarise(typer.sent(), probe.complete());
            std::printf("| %s | %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %zu |\n",
                        app.name.c_str(), scale, l.medianMs, l.p95Ms, l.readMedianMs, l.readP95Ms,
                        l.toSwapMs, l.toShowMs, l.samples);
            std::fflush(stdout);
            // Both entries of the scale list are then 1, and a second pass would repeat the row.
            if (largest == 1) break;
        }
    }
    return 0;
}
