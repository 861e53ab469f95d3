// latency_probe.h - host side: how long a key takes from the window to the screen.
//
// For every key press the window reads: when it read it, when it handed it to the run loop
// (which delivers it to the applet at once), when the applet next swapped a frame (the first
// drawn after handling the key), and when the window had finished presenting that frame. For
// benchmarks; the window records nothing unless one is attached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace host {

struct KeyLatency {
    uint16_t key = 0;
    int64_t readNs = 0;  // steady clock (std::chrono::steady_clock), nanoseconds
    int64_t handedNs = 0;
    int64_t swappedNs = 0;
    int64_t shownNs = 0;
};

class LatencyProbe {
  public:
    // Keeps at most capacity presses (the rest are ignored); allocates only here.
    explicit LatencyProbe(size_t capacity = 4096);

    static int64_t NowNs();

    // The event thread: a key press read from the window.
    void keyRead(uint16_t key, int64_t nowNs);
    // The event thread: the presses read so far go to the applet; lastFrame is the number of
    // frames swapped before it handles them.
    void handed(int64_t nowNs, uint64_t lastFrame);
    // The event thread: frame was swapped.
    void swapped(uint64_t frame, int64_t nowNs);
    // The drawing thread: the window has presented frame.
    void shown(uint64_t frame, int64_t nowNs);

    // The presses that have reached the screen, in the order read.
    std::vector<KeyLatency> complete() const;

  private:
    struct Entry {
        KeyLatency times;
        uint64_t after = 0;  // frames swapped when it was handed over
        uint64_t frame = 0;  // the frame drawn after it
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t capacity_;
    size_t notShown_ = 0;  // entries before this one are all complete
};

}  // namespace host
