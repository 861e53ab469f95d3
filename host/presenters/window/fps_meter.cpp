// fps_meter.cpp - host side: the window's frame-rate count.
#include "host/presenters/window/fps_meter.h"

namespace host {

void FpsMeter::advanceTo(uint64_t nowMs) {
    uint64_t slot = nowMs / kSlotMs;
    if (!started_) {
        started_ = true;
        slot_ = slot;
        return;
    }
    if (slot <= slot_) return;  // same slot, or a clock that went back: keep counting here
    if (slot - slot_ >= kSlots) {
        counts_.fill(0);
    } else {
        for (uint64_t s = slot_ + 1; s <= slot; ++s) counts_[s % kSlots] = 0;
    }
    slot_ = slot;
}

void FpsMeter::frames(uint64_t nowMs, uint32_t n) {
    advanceTo(nowMs);
    counts_[slot_ % kSlots] += n;
}

uint32_t FpsMeter::perSecond(uint64_t nowMs) {
    advanceTo(nowMs);
    uint32_t sum = 0;
    for (uint32_t c : counts_) sum += c;
    return sum;
}

}  // namespace host
