// latency_probe.cpp - host side: the stages of a key press on its way to the screen.
#include "host/presenters/window/latency_probe.h"

#include <chrono>

namespace host {

// Stamps key presses as they pass keyRead(), handed(), swapped() and shown(). A time of 0 means
// that a stage is still to come, and the later stages skip entries lacking the earlier stamp, so
// the order of calls matters. One mutex guards the entries, since two threads report stages, and
// notShown_ spares the scans the finished entries at the front.
LatencyProbe::LatencyProbe(size_t capacity) : capacity_(capacity) { entries_.reserve(capacity); }

int64_t LatencyProbe::NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LatencyProbe::keyRead(uint16_t key, int64_t nowNs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= capacity_) return;
    Entry e;
    e.times.key = key;
    e.times.readNs = nowNs;
    entries_.push_back(e);
}

void LatencyProbe::handed(int64_t nowNs, uint64_t lastFrame) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = notShown_; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.times.handedNs) continue;
        e.times.handedNs = nowNs;
        e.after = lastFrame;
    }
}

void LatencyProbe::swapped(uint64_t frame, int64_t nowNs) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = notShown_; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // Only a frame numbered above the count at hand-over qualifies: after 10, frame 10 is
        // passed over and 11 is taken.
        if (!e.times.handedNs || e.times.swappedNs || frame <= e.after) continue;
        e.times.swappedNs = nowNs;
        e.frame = frame;
    }
}

void LatencyProbe::shown(uint64_t frame, int64_t nowNs) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = notShown_; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // A later frame counts too, so a press whose own frame was never presented still
        // completes.
        if (!e.times.swappedNs || e.times.shownNs || frame < e.frame) continue;
        e.times.shownNs = nowNs;
    }
    while (notShown_ < entries_.size() && entries_[notShown_].times.shownNs) ++notShown_;
}

std::vector<KeyLatency> LatencyProbe::complete() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<KeyLatency> out;
    for (const Entry& e : entries_)
        if (e.times.shownNs) out.push_back(e.times);
    return out;
}

}  // namespace host
