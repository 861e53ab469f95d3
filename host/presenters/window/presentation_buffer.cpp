// presentation_buffer.cpp - host side: the window's three picture slots and their counts.
#include "host/presenters/window/presentation_buffer.h"

#include <cstring>

namespace host {

namespace {
// The sides are widened to size_t before multiplying, so the product is not formed in int. Depth
// 16 takes two bytes a pixel and any other depth four: 240x320 at 16 gives 153600.
size_t Bytes(int width, int height, int depth) {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * (depth == 16 ? 2 : 4);
}
}  // namespace

// Needs mutex_ held by the caller. The totals and lastPut_ stay, so a size change inside put()
// keeps the run's counts.
void PresentationBuffer::resize(int width, int height, int depth) {
    for (auto& slot : slots_) slot.assign(Bytes(width, height, depth), 0);
    width_ = width;
    height_ = height;
    depth_ = depth;
    newest_ = reading_ = -1;
    taken_ = true;
}

void PresentationBuffer::reset(int width, int height, int depth) {
    std::lock_guard<std::mutex> lock(mutex_);
    resize(width, height, depth);
    lastPut_ = lastShown_ = 0;
    totals_ = FrameTotals{};
    swapped_ = shown_ = dropped_ = FpsMeter();
}

void PresentationBuffer::put(const ScreenView& screen, uint64_t frame, uint64_t nowMs) {
    if (!screen.pixels || screen.width <= 0 || screen.height <= 0) return;
    int slot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a caller that skipped reset() for this screen gets here; show it all the same.
        if (screen.width != width_ || screen.height != height_ || screen.depth != depth_)
            resize(screen.width, screen.height, screen.depth);
        // At most two slots are excluded, so the search ends within the three: with newest_ 0 and
        // reading_ 1 it stops at 2.
        slot = 0;
        while (slot == newest_ || slot == reading_) ++slot;
        // A repeated number adds no swap, while a step from 5 to 8 adds three.
        if (frame > lastPut_) {
            swapped_.frames(nowMs, static_cast<uint32_t>(frame - lastPut_));
            totals_.swapped += frame - lastPut_;
            lastPut_ = frame;
        }
    }
    // Neither the taker (it only takes newest_) nor anyone else touches this slot meanwhile.
    std::memcpy(slots_[slot].data(), screen.pixels, slots_[slot].size());
    // Published only after the copy is complete, so take() cannot hand out a half-written slot.
    std::lock_guard<std::mutex> lock(mutex_);
    frames_[slot] = frame;
    newest_ = slot;
    taken_ = false;
}

bool PresentationBuffer::take(Picture* out, uint64_t nowMs, bool again) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (newest_ < 0 || (taken_ && !again)) return false;
    reading_ = newest_;
    uint64_t frame = frames_[reading_];
    // Drawing a taken picture again counts nothing. With 5 shown last and 8 taken now, one frame
    // is shown and two (6 and 7) are dropped.
    if (!taken_ && frame > lastShown_) {
        uint64_t dropped = frame - lastShown_ - 1;
        shown_.frame(nowMs);
        dropped_.frames(nowMs, static_cast<uint32_t>(dropped));
        ++totals_.shown;
        totals_.dropped += dropped;
        lastShown_ = frame;
    }
    taken_ = true;
    *out = Picture{slots_[reading_].data(), width_, height_, depth_, frame};
    return true;
}

// Frees the slot for put() unless it is still the newest; newest_ stays, so take() with again can
// return it once more.
void PresentationBuffer::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = -1;
}

bool PresentationBuffer::fits(const ScreenView& screen) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen.width == width_ && screen.height == height_ && screen.depth == depth_;
}

bool PresentationBuffer::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return newest_ >= 0 && !taken_;
}

uint64_t PresentationBuffer::lastFrame() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPut_;
}

FrameRates PresentationBuffer::rates(uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    return FrameRates{swapped_.perSecond(nowMs), shown_.perSecond(nowMs),
                      dropped_.perSecond(nowMs)};
}

// Swapped runs ahead while a picture waits, since shown and dropped are settled only in take().
FrameTotals PresentationBuffer::totals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return totals_;
}

}  // namespace host
