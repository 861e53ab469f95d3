// event_thread.cpp - host side: marking the event thread, and reporting calls from others.
#include "host/platform/event_thread.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_set>

#include "host/platform/code_place.h"

namespace host {

namespace {

// Call sites reported so far; a module calling from many places gets this many lines at most.
constexpr size_t kMaxReportedSites = 256;

std::atomic<pid_t> gEventThread{0};  // the newest event thread, for the report
std::atomic<uint64_t> gRefused{0};

struct Reported {
    std::mutex lock;
    std::unordered_set<const void*> sites;
    bool full = false;
};

Reported& TheReported() {
    static Reported* reported = new Reported();  // never destroyed: another thread may report late
    return *reported;
}

}  // namespace

EventThreadMark::EventThreadMark() {
    ++detail::tEventThreadMarks;
    gEventThread.store(gettid());
}

EventThreadMark::~EventThreadMark() { --detail::tEventThreadMarks; }

void ForeignCall(const char* call, const void* caller) {
    gRefused.fetch_add(1);
    Reported& r = TheReported();
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.full || r.sites.count(caller)) return;
    std::string line;
    if (r.sites.size() >= kMaxReportedSites) {
        r.full = true;
        line =
            "velkar: more calls from threads other than the event thread, from more places; "
            "not reported\n";
    } else {
        r.sites.insert(caller);
        line = "velkar: " + std::string(call) + " called from thread " + std::to_string(gettid()) +
               ", not the applet's event thread " + std::to_string(gEventThread.load()) +
               ": it did nothing (from " + NameCodePlace(caller) + "; reported once per place)\n";
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

uint64_t ForeignCallsRefused() { return gRefused.load(); }

}  // namespace host
