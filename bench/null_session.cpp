// null_session.cpp - host side (benchmarks and perf tests): an applet ticking on null graphics.
#include "host/session/session_testing.h"
#include "bench/null_session.h"

namespace velkar::bench {

std::unique_ptr<NullSession> NullSession::Open(const host::AppFolder& app, bool timeTicks,
                                               std::string* error) {
    std::unique_ptr<NullSession> n(new NullSession);
    host::RunPlan plan;
    plan.app = app;
    host::RunHandles handles;
    handles.log = nullptr;
    n->session_ = host::Session::Open(plan, handles, error);
    if (!n->session_) return nullptr;
    n->interposer_ =
        std::make_unique<ShellInterposer>(host::SessionTesting(*n->session_).shell(), Graphics::Null, timeTicks);
    host::Session& s = *n->session_;
    uint64_t swaps = NullSwapCount();
    s.start();
    if (NullSwapCount() == swaps) s.tap(KeySelect);  // the triangle's menu: choose its item
    if (NullSwapCount() == swaps) {
        if (error) *error = "velkar_bench: " + app.name + " drew no frame after its start";
        return nullptr;
    }
    // The interval: from one tick to the next on the virtual clock (at most a second apart).
    uint64_t first = 0;
    for (int ms = 0; ms < 2000; ++ms) {
        swaps = NullSwapCount();
        s.advance(1);
        if (NullSwapCount() == swaps) continue;
        if (first) {
            n->interval_ = s.now() - first;
            break;
        }
        first = s.now();
    }
    if (!n->interval_) {
        if (error) *error = "velkar_bench: " + app.name + " does not tick by itself";
        return nullptr;
    }
    return n;
}

NullSession::~NullSession() {
    interposer_.reset();  // the shell's own table back before the session ends
    if (session_) session_->stop();
}

uint64_t NullSession::ticks(uint64_t n) {
    uint64_t swaps = NullSwapCount();
    session_->advance(n * interval_);
    return NullSwapCount() - swaps;
}

std::unique_ptr<host::AppFolder> FindAppFolder(const std::string& app, std::string* error) {
    auto found = host::FindApp(app, host::AppSearchDirs(), error);
    if (!found) return nullptr;
    return std::make_unique<host::AppFolder>(*found);
}

}  // namespace velkar::bench
