// presentation_buffer.h - host side: the pictures handed to the window, kept apart from its pace.
//
// The event thread puts every picture in (a copy into one of three slots; no allocation once
// sized) and goes on at once; the window's drawing takes the newest one whenever it has time.
// Frames replaced before the window could take them are counted as dropped.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/presenters/window/fps_meter.h"

namespace host {

// Frames during the last second: swapped by the applet, shown by the window, dropped.
struct FrameRates {
    uint32_t swapped = 0;
    uint32_t shown = 0;
    uint32_t dropped = 0;
};

// The same since the buffer was last reset.
struct FrameTotals {
    uint64_t swapped = 0;
    uint64_t shown = 0;
    uint64_t dropped = 0;
};

class PresentationBuffer {
  public:
    // A picture taken for drawing: valid until release().
    struct Picture {
        const void* pixels = nullptr;
        int width = 0, height = 0, depth = 0;
        uint64_t frame = 0;  // the swaps before it (0: drawn before the first, e.g. a menu)
    };

    // Room for width x height pictures of depth bits; forgets every picture and count.
    void reset(int width, int height, int depth);
    // A new picture; frame is the number of swaps so far (the same number again: the screen
    // changed between swaps). Copies the pixels; safe beside take() on another thread.
    void put(const ScreenView& screen, uint64_t frame, uint64_t nowMs);
    // The newest picture not taken yet (again: the newest even if taken before, e.g. to draw
    // the window anew after it was uncovered). False when there is none. Counts the frame as
    // shown and those swapped since the last one shown as dropped. One taker at a time.
    bool take(Picture* out, uint64_t nowMs, bool again = false);
    void release();
    // Whether screen has the size and depth of the slots (else put() makes new ones, which
    // must not happen while a picture is taken).
    bool fits(const ScreenView& screen) const;
    // Whether a picture waits that take() has not had yet.
    bool waiting() const;
    uint64_t lastFrame() const;  // the frame number of the newest picture put
    FrameRates rates(uint64_t nowMs);
    FrameTotals totals() const;

  private:
    static constexpr int kSlots = 3;  // the newest, the one being drawn, the one being written
    void resize(int width, int height, int depth);

    mutable std::mutex mutex_;
    std::array<std::vector<uint8_t>, kSlots> slots_;
    std::array<uint64_t, kSlots> frames_{};
    int width_ = 0, height_ = 0, depth_ = 0;
    int newest_ = -1;    // the slot of the newest picture
    int reading_ = -1;   // the slot take() handed out
    bool taken_ = true;  // newest_ has been taken
    uint64_t lastPut_ = 0, lastShown_ = 0;
    FrameTotals totals_;
    FpsMeter swapped_, shown_, dropped_;
};

}  // namespace host
