// tick_bench.cpp - host side: velkar_tick_bench, what a tick costs with no GL, and what the
// binding adds to a GL call (Google Benchmark).
//
// BM_Tick: one tick of an applet on the host with null graphics (every GL operation does
// nothing, the EGL service only plays its part): the applet's code, the frame, the binding and
// the host's timer queue and module entry. BM_Dispatch: a GL call through the module's exported
// entry point (which forwards to the registered service) against the same call made directly,
// once to an operation that does nothing and once to Mesa.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/null_session.h"
#include "bench/times_reporter.h"
#include "host/session/session.h"

namespace {

using namespace velkar::bench;

const char* const kApps[] = {"velkar_01", "velkar_02", "velkar_03"};

std::unique_ptr<NullSession> OpenOrSkip(benchmark::State& state, const char* app) {
    std::string error;
    auto folder = FindAppFolder(app, &error);
    std::unique_ptr<NullSession> n = folder ? NullSession::Open(*folder, false, &error) : nullptr;
    if (!n) state.SkipWithError(error.c_str());
    return n;
}

// Arg 0: the app; arg 1: a key held down through the ticks (0: none).
void BM_Tick(benchmark::State& state) {
    const char* app = kApps[state.range(0)];
    auto n = OpenOrSkip(state, app);
    if (!n) return;
    uint16_t key = static_cast<uint16_t>(state.range(1));
    if (key) n->session().press(key);
    n->ticks(100);
    uint64_t swaps = NullSwapCount();
    for (auto _ : state) n->tick();
    uint64_t ticked = NullSwapCount() - swaps;
    if (ticked != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("the applet did not tick once per iteration");
    state.SetLabel(std::string(app) + (key ? " key held" : ""));
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticked));
}
BENCHMARK(BM_Tick)
    ->ArgNames({"app", "key"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, KeyRight})
    ->Args({2, 0})
    ->Args({2, KeyLeft});

// --- dispatch --------------------------------------------------------------------------------

using RotateFn = void (*)(GLfixed, GLfixed, GLfixed, GLfixed);
using GetErrorFn = GLenum (*)();

// The module's own exported entry points, while its applet runs (the binding has the applet's
// service registered).
struct ModuleEntries {
    RotateFn rotate = nullptr;
    GetErrorFn getError = nullptr;
};

ModuleEntries EntriesOf(host::Session& s) {
    ModuleEntries e;
    void* module = dlopen(s.app().modulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!module) return e;
    e.rotate = reinterpret_cast<RotateFn>(dlsym(module, "glRotatex"));
    e.getError = reinterpret_cast<GetErrorFn>(dlsym(module, "glGetError"));
    dlclose(module);  // the session keeps its own reference
    return e;
}

// Arg: 0 the null GL table's glRotatex called directly, 1 the same operation reached through the
// module's exported glRotatex (the binding forwards to the null table the applet registered).
void BM_DispatchNull(benchmark::State& state) {
    auto n = OpenOrSkip(state, "velkar_02");
    if (!n) return;
    ModuleEntries e = EntriesOf(n->session());
    if (!e.rotate) return state.SkipWithError("no glRotatex in velkar_02");
    RotateFn call = state.range(0) ? e.rotate : NullGLOps().glRotatex;
    GLfixed angle = 0x10000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(angle);
        call(angle, 0, 0x10000, 0);
    }
    state.SetLabel(state.range(0) ? "binding -> null operation" : "direct -> null operation");
}
BENCHMARK(BM_DispatchNull)->ArgName("binding")->Arg(0)->Arg(1);

// Arg 0: direct Mesa call; 1: the module's entry point, forwarded to Mesa by the host's table.
// Arg 1 of the pair: 0 glGetError (Mesa's cheapest), 1 glRotatex (a matrix multiply).
void BM_DispatchMesa(benchmark::State& state) {
    std::string error;
    auto folder = FindAppFolder("velkar_02", &error);
    if (!folder) return state.SkipWithError(error.c_str());
    host::RunPlan plan;
    plan.app = *folder;
    host::RunHandles handles;
    handles.log = nullptr;
    auto s = host::Session::Open(plan, handles, &error);
    if (!s) return state.SkipWithError(error.c_str());
    s->start();  // the applet's context is current on this thread from here on
    ModuleEntries e = EntriesOf(*s);
    if (!e.rotate || !e.getError) return state.SkipWithError("no entry points in velkar_02");
    bool binding = state.range(0) != 0;
    bool rotate = state.range(1) != 0;
    RotateFn rotateFn = binding ? e.rotate : &::glRotatex;
    GetErrorFn errorFn = binding ? e.getError : &::glGetError;
    for (auto _ : state) {
        if (rotate)
            rotateFn(0x10000, 0, 0x10000, 0);
        else
            benchmark::DoNotOptimize(errorFn());
    }
    state.SetLabel(std::string(binding ? "binding -> Mesa " : "direct Mesa ") +
                   (rotate ? "glRotatex" : "glGetError"));
    s->stop();
}
BENCHMARK(BM_DispatchMesa)
    ->ArgNames({"binding", "op"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1});

// Prints, after the usual table, what the binding adds to a call: binding minus direct.
class DispatchReporter : public TimesReporter {
  protected:
    void Summarise() override {
        Difference("BM_DispatchNull/binding:0", "BM_DispatchNull/binding:1", "null operation");
        Difference("BM_DispatchMesa/binding:0/op:0", "BM_DispatchMesa/binding:1/op:0",
                   "Mesa glGetError");
        Difference("BM_DispatchMesa/binding:0/op:1", "BM_DispatchMesa/binding:1/op:1",
                   "Mesa glRotatex");
    }

  private:
    void Difference(const std::string& direct, const std::string& binding, const char* what) {
        auto d = times().find(direct), b = times().find(binding);
        if (d == times().end() || b == times().end()) return;
        std::printf(
            "dispatch, %s: direct %.2f ns, binding %.2f ns, the binding adds %.2f ns "
            "(ratio direct/binding %.3f)\n",
            what, d->second, b->second, b->second - d->second, d->second / b->second);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    DispatchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
