// frame_bench.cpp - host side: velkar_bench, frame throughput of the applets on the host against
// the same scenes drawn straight on Mesa.
//
// For every app and screen size it runs blocks of frames alternately through the host (a full
// session: module, frame, binding, host services, Mesa, readback into the screen bitmap) and
// through the direct reference (the same GL calls on Mesa, the same readback into a
// screen-sized buffer, no host, no module), all in one process on virtual time with the ticks
// back to back, and prints frames per second, the ratio velkar/reference, CPU time per frame,
// where a frame's time goes (applet+frame, host, GL+swap), start-up and peak memory.
//
// It also races a naive direct program (bench/reference_surface.h, openNaive: Mesa's default
// threads, the first config Mesa offers, RGBA reads), in a process of its own for every block,
// once with llvmpipe's default threads and once on one thread. llvmpipe's thread count is fixed
// when a process starts Mesa, so every screen size is measured in a process of its own too,
// with the threads the host chooses for that size (the program runs itself for each).
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/session/session_testing.h"
#include "bench/measure.h"
#include "bench/null_session.h"
#include "bench/reference_run.h"
#include "bench/shell_interposer.h"
#include "host/session/app_folder.h"
#include "host/graphics/mesa_display.h"
#include "host/session/session.h"

namespace {

using namespace velkar::bench;

struct Size {
    int width;
    int height;
};

struct Options {
    uint64_t frames = 200;  // measured frames per block
    uint64_t warmup = 20;   // frames drawn before a block's measurement starts
    int rounds = 7;         // velkar and reference blocks per app and size
    int depth = 16;
    std::vector<Size> sizes;
    std::vector<std::string> apps;
    bool markdown = false;
    std::string part;         // "first" or "more": one size of a run, printed by a parent
    bool naiveDirect = false;  // be the naive direct program for one block, print its frames/s
    std::string self;          // this program, to run itself
    uint64_t churn = 0;        // measure making and releasing this many objects instead
};

// One block of frames on one side.
struct Block {
    double fps = 0;
    double fpsBareRead = 0;    // reference only: without turning the rows top-down
    double cpuMsPerFrame = 0;  // process CPU, Mesa's worker threads included
    double startupMs = 0;      // start event (or reference start) to the first frame read back
    uint64_t peakKiB = 0;
};

// Where a velkar frame's time goes (microseconds a frame).
struct Split {
    double frameUs = 0;
    double appletUs = 0;  // a tick on null graphics: the applet's code, the frame and the binding
    double hostUs = 0;    // around the tick on null graphics: run loop, timer queue, module entry
    double glUs = 0;      // inside GL calls and EGL calls other than the swap: Mesa
    double swapUs = 0;    // inside eglSwapBuffers: Mesa's readback and the host's row copy
    uint64_t glCallsPerFrame = 0;
};

struct Row {
    std::string app;
    Size size{};
    std::vector<Block> velkar, reference;
    std::vector<double> naiveDefaultFps, naiveOneFps;  // the naive direct program's blocks
    Split split;
    bool hasReference = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: velkar_bench [--frames N] [--warmup N] [--rounds R] [--size WxH]... "
                 "[--depth 16|32] [--markdown] [--churn N] [APP...]\n"
                 "  APP: an app name (velkar_01, velkar_02, velkar_03; all three by default) or "
                 "an app folder\n"
                 "  --size may be repeated; default 176x220, 240x320 and 480x800\n"
                 "  --churn N: instead, the cost of N objects made and released, and of a\n"
                 "  suspend and resume, for the first app at the first size\n");
}

bool ParseSize(const char* text, Size* size) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
        h <= 0 || w > 4096 || h > 4096)
        return false;
    *size = Size{w, h};
    return true;
}

bool ParseCount(const char* text, uint64_t* value, bool zeroToo = false) {
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (!end || *end || (v == 0 && !zeroToo)) return false;
    *value = v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        uint64_t n = 0;
        if (a == "--frames" || a == "--warmup" || a == "--rounds") {
            const char* v = next();
            if (!v || !ParseCount(v, &n, a == "--warmup")) return false;
            if (a == "--frames") o->frames = n;
            if (a == "--warmup") o->warmup = n;
            if (a == "--rounds") o->rounds = static_cast<int>(n);
        } else if (a == "--size") {
            const char* v = next();
            Size s{};
            if (!v || !ParseSize(v, &s)) return false;
            o->sizes.push_back(s);
        } else if (a == "--depth") {
            const char* v = next();
            if (!v || (std::strcmp(v, "16") != 0 && std::strcmp(v, "32") != 0)) return false;
            o->depth = std::atoi(v);
        } else if (a == "--markdown") {
            o->markdown = true;
        } else if (a == "--part") {
            const char* v = next();
            if (!v) return false;
            o->part = v;
        } else if (a == "--naive-direct") {
            o->naiveDirect = true;
        } else if (a == "--churn") {
            const char* v = next();
            if (!v || !ParseCount(v, &o->churn)) return false;
        } else if (a == "-h" || a == "--help" || (!a.empty() && a[0] == '-')) {
            return false;
        } else {
            o->apps.push_back(a);
        }
    }
    if (o->sizes.empty()) o->sizes = {{176, 220}, {240, 320}, {480, 800}};
    if (o->apps.empty()) o->apps = {"velkar_01", "velkar_02", "velkar_03"};
    return true;
}

host::RunPlan PlanFor(const host::AppFolder& app, Size size, int depth) {
    host::RunPlan plan;
    plan.app = app;
    plan.device.width = size.width;
    plan.device.height = size.height;
    plan.device.depth = depth;
    return plan;
}

host::RunHandles Quiet() {
    host::RunHandles handles;
    handles.log = nullptr;  // the debug lines are formatted as ever, and go nowhere
    return handles;
}

// Start the applet and bring it to its first frame: the triangle shows its menu first, and its
// item is chosen the way a user does, with the select key.
bool StartApplet(host::Session& s, std::string* error) {
    s.start();
    if (s.framesSwapped() == 0) s.tap(KeySelect);
    if (s.framesSwapped() == 0) {
        *error = "velkar_bench: " + s.app().name + " drew no frame after its start";
        return false;
    }
    return true;
}

bool RunVelkarBlock(const host::AppFolder& app, Size size, const Options& o, Block* out,
                    std::string* error) {
    ResetPeakRss();
    auto s = host::Session::Open(PlanFor(app, size, o.depth), Quiet(), error);
    if (!s) return false;
    uint64_t t0 = WallNs();
    if (!StartApplet(*s, error)) return false;
    uint64_t t1 = WallNs();
    s->runFrames(o.warmup);
    uint64_t cpu0 = ProcessCpuNs(), w0 = WallNs();
    uint64_t got = s->runFrames(o.frames);
    uint64_t w1 = WallNs(), cpu1 = ProcessCpuNs();
    s->stop();
    if (got != o.frames) {
        *error = "velkar_bench: " + app.name + " stopped drawing after " + std::to_string(got) +
                 " frames";
        return false;
    }
    out->startupMs = static_cast<double>(t1 - t0) / 1e6;
    out->fps = static_cast<double>(got) * 1e9 / static_cast<double>(w1 - w0);
    out->cpuMsPerFrame = static_cast<double>(cpu1 - cpu0) / 1e6 / static_cast<double>(got);
    out->peakKiB = PeakRssKiB();
    return true;
}

bool RunReferenceBlock(const host::AppFolder& app, Size size, const Options& o, Block* out,
                       std::string* error) {
    ResetPeakRss();
    ReferenceRun run;
    uint64_t t0 = WallNs();
    if (!run.start(SceneOf(app.name), app.dir, size.width, size.height, o.depth, error))
        return false;
    uint64_t t1 = WallNs();
    run.frames(o.warmup);
    uint64_t topDown0 = run.topDownNs();
    uint64_t cpu0 = ProcessCpuNs(), w0 = WallNs();
    run.frames(o.frames);
    uint64_t w1 = WallNs(), cpu1 = ProcessCpuNs();
    uint64_t topDown = run.topDownNs() - topDown0;
    run.stop();
    out->fpsBareRead = static_cast<double>(o.frames) * 1e9 / static_cast<double>(w1 - w0 - topDown);
    out->startupMs = static_cast<double>(t1 - t0) / 1e6;
    out->fps = static_cast<double>(o.frames) * 1e9 / static_cast<double>(w1 - w0);
    out->cpuMsPerFrame = static_cast<double>(cpu1 - cpu0) / 1e6 / static_cast<double>(o.frames);
    out->peakKiB = PeakRssKiB();
    return true;
}

// Where a frame's time goes. GL and swap come from a block on Mesa with every GL and EGL call
// timed; the applet's and the host's shares from a block on null graphics with every tick timed,
// where nothing but their own code runs (timing each GL call would cost more than the code
// around the calls).
bool RunSplitBlock(const host::AppFolder& app, Size size, const Options& o, Split* out,
                   std::string* error) {
    {
        auto s = host::Session::Open(PlanFor(app, size, o.depth), Quiet(), error);
        if (!s) return false;
        ShellInterposer timed(host::SessionTesting(*s).shell(), Graphics::Timed);
        if (!StartApplet(*s, error)) return false;
        s->runFrames(o.warmup);
        timed.resetStats();
        uint64_t w0 = WallNs();
        uint64_t got = s->runFrames(o.frames);
        uint64_t w1 = WallNs();
        GraphicsStats st = timed.stats();
        if (got == 0) {
            *error = "velkar_bench: " + app.name + " drew no timed frame";
            return false;
        }
        double frames = static_cast<double>(got);
        out->frameUs = static_cast<double>(w1 - w0) / 1e3 / frames;
        out->glUs = static_cast<double>(st.glNs + st.eglNs) / 1e3 / frames;
        out->swapUs = static_cast<double>(st.swapNs) / 1e3 / frames;
        out->glCallsPerFrame = st.glCalls / got;
    }
    auto n = NullSession::Open(app, true, error);
    if (!n) return false;
    // Enough ticks to measure a few hundred nanoseconds each.
    uint64_t ticks = std::max<uint64_t>(o.frames * 20, 2000);
    n->ticks(o.warmup);
    n->interposer().resetStats();
    uint64_t w0 = WallNs();
    uint64_t got = n->ticks(ticks);
    uint64_t w1 = WallNs();
    GraphicsStats st = n->interposer().stats();
    if (got != ticks || st.ticks != ticks) {
        *error = "velkar_bench: " + app.name + " ticked " + std::to_string(st.ticks) +
                 " times on null graphics instead of " + std::to_string(ticks);
        return false;
    }
    out->appletUs = static_cast<double>(st.tickNs) / 1e3 / static_cast<double>(ticks);
    out->hostUs = static_cast<double>(w1 - w0 - st.tickNs) / 1e3 / static_cast<double>(ticks);
    return true;
}

// One block of the naive direct program, in a process of its own: Mesa's default threads
// (threads < 0) or LP_NUM_THREADS=threads. Answers its frames per second, 0 when it failed.
double RunNaiveBlock(const Options& o, const host::AppFolder& app, Size size, int threads) {
    std::string command = threads < 0 ? "env -u LP_NUM_THREADS "
                                      : "env LP_NUM_THREADS=" + std::to_string(threads) + " ";
    command += "'" + o.self + "' --naive-direct --frames " + std::to_string(o.frames) +
               " --warmup " + std::to_string(o.warmup) + " --size " + std::to_string(size.width) +
               "x" + std::to_string(size.height) + " '" + app.dir + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return 0;
    double fps = 0;
    if (std::fscanf(child, "fps %lf", &fps) != 1) fps = 0;
    return pclose(child) == 0 ? fps : 0;
}

// The naive direct program itself: one block, "fps F" on stdout.
int NaiveDirect(const Options& o) {
    std::string error;
    auto app = host::FindApp(o.apps.front(), host::AppSearchDirs(), &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    ReferenceRun run;
    Size size = o.sizes.front();
    if (!run.start(SceneOf(app->name), app->dir, size.width, size.height, o.depth, &error, true)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    run.frames(o.warmup);
    uint64_t w0 = WallNs();
    run.frames(o.frames);
    uint64_t w1 = WallNs();
    run.stop();
    std::printf("fps %.3f\n", static_cast<double>(o.frames) * 1e9 / static_cast<double>(w1 - w0));
    return 0;
}

// Every size in a process of its own (see the top): this program once per size, its output
// passed through. Answers the worst status.
int RunEverySize(int argc, char** argv, const Options& o) {
    std::string base = "'" + o.self + "'";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0) {
            ++i;
            continue;
        }
        base += std::string(" '") + argv[i] + "'";
    }
    int status = 0;
    for (size_t k = 0; k < o.sizes.size(); ++k) {
        std::string command = base + " --size " + std::to_string(o.sizes[k].width) + "x" +
                              std::to_string(o.sizes[k].height) + " --part " +
                              (k == 0 ? "first" : "more");
        std::fflush(stdout);
        int got = std::system(command.c_str());
        if (got != 0) status = 1;
    }
    std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    return status;
}

double MedianOf(const std::vector<Block>& blocks, double Block::*field) {
    std::vector<double> v;
    for (const Block& b : blocks) v.push_back(b.*field);
    return Median(v);
}

uint64_t PeakOf(const std::vector<Block>& blocks) {
    uint64_t peak = 0;
    for (const Block& b : blocks) peak = std::max(peak, b.peakKiB);
    return peak;
}

void PrintRow(const Row& r, bool markdown) {
    double vf = MedianOf(r.velkar, &Block::fps), rf = MedianOf(r.reference, &Block::fps);
    double rb = MedianOf(r.reference, &Block::fpsBareRead);
    double ratio = r.hasReference && rf > 0 ? vf / rf : 0;
    double ratioBare = r.hasReference && rb > 0 ? vf / rb : 0;
    // The spread of the ratio over the rounds, each velkar block against its round's reference.
    double lo = 0, hi = 0;
    for (size_t i = 0; r.hasReference && i < r.velkar.size() && i < r.reference.size(); ++i) {
        double x = r.velkar[i].fps / r.reference[i].fps;
        lo = i == 0 ? x : std::min(lo, x);
        hi = i == 0 ? x : std::max(hi, x);
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", r.size.width, r.size.height);
    const Split& t = r.split;
    double nd = r.naiveDefaultFps.empty() ? 0 : Median(r.naiveDefaultFps);
    double n1 = r.naiveOneFps.empty() ? 0 : Median(r.naiveOneFps);
    double overDefault = nd > 0 ? vf / nd : 0, overOne = n1 > 0 ? vf / n1 : 0;
    int threads = host::MesaRenderThreads();
    if (markdown) {
        std::printf(
            "| %s | %s | %.0f | %.0f / %.0f | **%.3f** (%.3f-%.3f) / %.3f | %.3f / %.3f | "
            "%.2f / %.2f / %.1f + %.1f | %.1f / %.1f | %.1f / %.1f | %d | %.0f / %.0f | "
            "**%.3f** / **%.3f** |\n",
            r.app.c_str(), size, vf, rf, rb, ratio, lo, hi, ratioBare,
            MedianOf(r.velkar, &Block::cpuMsPerFrame), MedianOf(r.reference, &Block::cpuMsPerFrame),
            t.appletUs, t.hostUs, t.glUs, t.swapUs, MedianOf(r.velkar, &Block::startupMs),
            MedianOf(r.reference, &Block::startupMs), PeakOf(r.velkar) / 1024.0,
            PeakOf(r.reference) / 1024.0, threads, nd, n1, overDefault, overOne);
        return;
    }
    std::printf("%s %s\n", r.app.c_str(), size);
    std::printf(
        "  frames/s          velkar %8.0f   reference %8.0f   ratio %.3f (rounds %.3f-%.3f)\n", vf,
        rf, ratio, lo, hi);
    std::printf("                    reference without turning rows top-down %8.0f   ratio %.3f\n",
                rb, ratioBare);
    std::printf("  CPU ms/frame      velkar %8.3f   reference %8.3f   (all threads)\n",
                MedianOf(r.velkar, &Block::cpuMsPerFrame),
                MedianOf(r.reference, &Block::cpuMsPerFrame));
    std::printf(
        "  frame us          applet+frame %.2f + host %.2f (no GL) | GL %.1f + swap %.1f of "
        "%.1f (timed, %llu GL calls a frame)\n",
        t.appletUs, t.hostUs, t.glUs, t.swapUs, t.frameUs,
        static_cast<unsigned long long>(t.glCallsPerFrame));
    std::printf("  start-up ms       velkar %8.1f   reference %8.1f\n",
                MedianOf(r.velkar, &Block::startupMs), MedianOf(r.reference, &Block::startupMs));
    std::printf("  peak RSS MiB      velkar %8.1f   reference %8.1f\n", PeakOf(r.velkar) / 1024.0,
                PeakOf(r.reference) / 1024.0);
    if (r.hasReference)
        std::printf(
            "  naive direct      default threads %8.0f fps, ratio %.3f | one thread %8.0f fps, "
            "ratio %.3f | velkar on %d render thread%s\n",
            nd, overDefault, n1, overOne, threads, threads == 1 ? "" : "s");
}

// What giving objects back costs: churn displays made and released through the shell, as an
// applet's start and suspend make and release its objects, timed and with the peak resident
// memory they leave; then suspend and resume cycles of the applet itself (every service given
// back and made again), timed a cycle.
int RunChurn(const Options& o) {
    std::string error;
    auto app = host::FindApp(o.apps.front(), host::AppSearchDirs(), &error);
    if (!app) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto s = host::Session::Open(PlanFor(*app, o.sizes.front(), o.depth), Quiet(), &error);
    if (!s || !StartApplet(*s, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    s->runFrames(o.warmup);
    ResetPeakRss();
    uint64_t rss0 = PeakRssKiB();
    uint64_t w0 = WallNs();
    host::SessionTesting t(*s);
    t.callAsModule([&] {
        for (uint64_t i = 0; i < o.churn; ++i) {
            void* display = nullptr;
            if (Shell_CreateInstance(t.shell(), ClsDisplay, &display) == StatusSuccess)
                Object_Release(display);
        }
    });
    uint64_t w1 = WallNs();
    uint64_t rss1 = PeakRssKiB();
    uint64_t cycles = std::max<uint64_t>(o.frames, 1);
    uint64_t w2 = WallNs();
    for (uint64_t i = 0; i < cycles; ++i) {
        s->suspend();
        s->resume();
    }
    uint64_t w3 = WallNs();
    s->stop();
    std::printf("velkar_bench --churn: %s; load average %s\n", MachineDescription().c_str(),
                LoadAverage().c_str());
    std::printf(
        "%s at %dx%d: %llu displays made and released: %.1f ns each, peak resident "
        "+%llu KiB; %llu suspend and resume cycles: %.3f ms each\n",
        app->name.c_str(), o.sizes.front().width, o.sizes.front().height,
        static_cast<unsigned long long>(o.churn),
        static_cast<double>(w1 - w0) / static_cast<double>(o.churn),
        static_cast<unsigned long long>(rss1 - rss0), static_cast<unsigned long long>(cycles),
        static_cast<double>(w3 - w2) / 1e6 / static_cast<double>(cycles));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        Usage();
        return 2;
    }
    {
        char path[4096];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        o.self = n > 0 ? std::string(path, static_cast<size_t>(n)) : argv[0];
    }
    if (o.naiveDirect) return NaiveDirect(o);
    if (o.churn) return RunChurn(o);
    if (o.part.empty() && o.sizes.size() > 1) {
        std::printf("velkar_bench: %s; load average %s\n", MachineDescription().c_str(),
                    LoadAverage().c_str());
        return RunEverySize(argc, argv, o);
    }
    bool header = o.part != "more";
    std::vector<host::AppFolder> apps;
    for (const std::string& name : o.apps) {
        std::string error;
        auto app = host::FindApp(name, host::AppSearchDirs(), &error);
        if (!app) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        apps.push_back(*app);
    }
    std::string error;

    // A cold start first: the applet's own eglInitialize brings Mesa up.
    Block cold;
    Options once = o;
    once.frames = 1;
    once.warmup = 0;
    if (!RunVelkarBlock(apps.front(), o.sizes.front(), once, &cold, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // From here on Mesa stays up between blocks, for both sides alike.
    EGLDisplay held = EGL_NO_DISPLAY;
    if (!host::AcquireMesaDisplay(&held, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::string renderer = "?";
    {
        ReferenceSurface probe;
        if (probe.open(16, 16, o.depth, nullptr)) renderer = probe.renderer();
    }
    if (o.part.empty())
        std::printf("velkar_bench: %s; load average %s\n", MachineDescription().c_str(),
                    LoadAverage().c_str());
    if (header)
    std::printf("GL: %s; screen depth %d; %llu frames a block after %llu, %d rounds\n",
                renderer.c_str(), o.depth, static_cast<unsigned long long>(o.frames),
                static_cast<unsigned long long>(o.warmup), o.rounds);
    std::printf("cold start-up of %s at %dx%d (Mesa brought up by the applet): %.1f ms\n",
                apps.front().name.c_str(), o.sizes.front().width, o.sizes.front().height,
                cold.startupMs);
    std::printf("\n");
    if (o.markdown && header) {

        std::printf(
            "| app | screen | velkar fps | reference fps (read+top-down / read) | ratio (rounds) / "
            "against the bare read | CPU ms/frame velkar / ref | applet+frame / host / GL + swap "
            "us | start-up ms velkar / ref | peak RSS MiB velkar / ref | velkar's render threads | "
            "naive direct fps, Mesa's threads / one thread | velkar / naive, Mesa's threads / "
            "one thread |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    }

    int status = 0;
    for (const host::AppFolder& app : apps) {
        for (Size size : o.sizes) {
            Row row;
            row.app = app.name;
            row.size = size;
            row.hasReference = SceneOf(app.name) != SceneKind::None;
            bool ok = true;
            for (int round = 0; ok && round < o.rounds; ++round) {
                // ABBA order: neither side always runs on the warmer machine.
                for (int k = 0; ok && k < 2; ++k) {
                    bool velkarNow = (round % 2 == 0) == (k == 0);
                    Block b;
                    if (velkarNow) {
                        ok = RunVelkarBlock(app, size, o, &b, &error);
                        if (ok) row.velkar.push_back(b);
                    } else if (row.hasReference) {
                        ok = RunReferenceBlock(app, size, o, &b, &error);
                        if (ok) row.reference.push_back(b);
                    }
                }
                // The naive program's two blocks, in the same round, in turn first or last.
                for (int threads : {-1, 0}) {
                    if (!ok || !row.hasReference) break;
                    double fps = RunNaiveBlock(o, app, size, threads);
                    if (fps <= 0) {
                        error = "velkar_bench: the naive direct program failed for " + app.name;
                        ok = false;
                        break;
                    }
                    (threads < 0 ? row.naiveDefaultFps : row.naiveOneFps).push_back(fps);
                }
            }
            if (ok) ok = RunSplitBlock(app, size, o, &row.split, &error);
            if (!ok) {
                std::fprintf(stderr, "%s\n", error.c_str());
                status = 1;
                continue;
            }
            PrintRow(row, o.markdown);
            std::fflush(stdout);
        }
    }
    if (o.part.empty()) std::printf("\nload average at the end: %s\n", LoadAverage().c_str());
    host::ReleaseMesaDisplay();
    return status;
}
