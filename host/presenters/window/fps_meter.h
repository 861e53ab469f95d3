// fps_meter.h - host side: frames per second over the last second of real time, for the window.
//
// Frames are counted into 100 slots of 10 ms each, so the count covers the last second to within
// one slot, with no memory per frame whatever the frame rate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

class FpsMeter {
  public:
    static constexpr uint64_t kSlotMs = 10;
    static constexpr size_t kSlots = 100;  // kSlots * kSlotMs = one second

    // A frame shown at nowMs (a steady clock; never earlier than the previous call).
    void frame(uint64_t nowMs) { frames(nowMs, 1); }
    // n frames at nowMs (e.g. those the window had no time to show).
    void frames(uint64_t nowMs, uint32_t n);
    // Frames shown during the second that ends at nowMs.
    uint32_t perSecond(uint64_t nowMs);

  private:
    // Move the window on to the slot of nowMs, emptying the slots it passes.
    void advanceTo(uint64_t nowMs);

    std::array<uint32_t, kSlots> counts_{};
    uint64_t slot_ = 0;  // the slot number (ms / kSlotMs) counts_ was last moved to
    bool started_ = false;
};

}  // namespace host
