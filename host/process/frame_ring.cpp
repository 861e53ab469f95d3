// frame_ring.cpp - host side, both processes: publishing and taking pictures, futex waits.
#include "host/process/frame_ring.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "host/process/applet_messages.h"

namespace host {

namespace {

// Passes pictures between two processes through a ring of shared slots, governed by two growing
// counts. FramePublisher fills a slot and its descriptor and then raises published; FrameReader
// checks and presents them and then raises consumed, which frees the slot. A count modulo the
// number of slots gives the slot's index. Before sleeping, a side sets its waiting flag and then
// rechecks the other's count, while the other moves its count before reading that flag, so a
// wake-up is not lost between them. The publisher sleeps on a futex, and the reader is woken by a
// channel message.
void FutexWait(std::atomic<uint32_t>* word, uint32_t expected, int timeoutMs) {
    timespec t{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    // The kernel sleeps only if the word still equals expected. The plain operation, not the
    // process-private one, is needed because the two sides are separate processes.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT, expected, &t, nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace

// Leaves published_ alone, so repeated calls name the same slot until publish moves on. With 3
// slots, 5 published and 2 consumed, the ring is full; once consumed reaches 3, slot 5 % 3 = 2 is
// free.
int FramePublisher::claimSlot(int timeoutMs) {
    SharedControl& c = region_.control();
    uint64_t slots = static_cast<uint64_t>(region_.layout().slots);
    for (int waited = 0; published_ - c.consumed.load(std::memory_order_acquire) >= slots;) {
        if (waited >= timeoutMs) return -1;
        // Read before the recheck below: if the reader frees a slot in between, the word no longer
        // equals seen and the futex wait returns at once.
        uint32_t seen = c.consumedWord.load(std::memory_order_acquire);
        c.childWaiting.store(1, std::memory_order_seq_cst);
        // velkar may be asleep with pictures it was not yet woken for.
        wakeDue_ = false;
        wakeIfWaiting();
        if (published_ - c.consumed.load(std::memory_order_seq_cst) >= slots)
            FutexWait(&c.consumedWord, seen, 50);
        c.childWaiting.store(0, std::memory_order_relaxed);
        waited += 50;
    }
    return static_cast<int>(published_ % slots);
}

bool FramePublisher::publish(const ScreenView& screen, uint64_t frame, uint64_t clockMs,
                             FrameReason reason) {
    const SharedLayout& layout = region_.layout();
    // The copy below takes its length from the layout, so a screen of another size or depth must
    // be turned away first.
    if (screen.width != layout.width || screen.height != layout.height ||
        screen.depth != layout.depth)
        return false;
    int slot = claimSlot(60000);
    if (slot < 0) return false;
    // A screen that lives in the ring (Screen::useBuffers) is there already.
    if (screen.pixels != region_.slot(slot))
        std::memcpy(region_.slot(slot), screen.pixels, layout.frameBytes());
    SharedControl& c = region_.control();
    FrameSlotInfo& info = c.ring[slot];
    // The number before the increment; take expects exactly this value for the slot.
    info.sequence = published_;
    info.frame = frame;
    info.clockMs = clockMs;
    info.reason = static_cast<uint32_t>(reason);
    ++published_;
    // Must come after the pixels and descriptor are written, since this store is what makes them
    // visible to the reader.
    c.published.store(published_, std::memory_order_seq_cst);
    last_ = slot;
    uint64_t waiting = published_ - c.consumed.load(std::memory_order_relaxed);
    // With wakeAfter_ at 4, the first three waiting pictures return without a wake-up and the
    // fourth asks for one.
    bool wake = waiting >= wakeAfter_ || reason == FrameReason::Final ||
                waiting >= static_cast<uint64_t>(region_.layout().slots);
    if (!wake) return true;
    if (deferWakes_ && reason != FrameReason::Final &&
        waiting < static_cast<uint64_t>(region_.layout().slots))
        wakeDue_ = true;
    else
        wakeIfWaiting();
    return true;
}

void FramePublisher::sendDueWake() {
    if (!wakeDue_) return;
    wakeDue_ = false;
    wakeIfWaiting();
}

void FramePublisher::wakeIfWaiting() {
    SharedControl& c = region_.control();
    if (c.parentWaiting.load(std::memory_order_seq_cst) && channel_ >= 0) {
        // Cleared before sending, so one sleep of the reader costs one message however many
        // pictures follow.
        c.parentWaiting.store(0, std::memory_order_relaxed);
        MessageWriter::For(kFramesMessage, FramesRecord{published_}).send(channel_);
    }
}

// Uses the same flag, recheck and futex steps as claimSlot, but until consumed reaches published_.
// It sends no wake-up of its own.
bool FramePublisher::waitAllTaken(int timeoutMs) {
    SharedControl& c = region_.control();
    for (int waited = 0; c.consumed.load(std::memory_order_acquire) < published_; waited += 20) {
        if (waited >= timeoutMs) return false;
        uint32_t seen = c.consumedWord.load(std::memory_order_acquire);
        c.childWaiting.store(1, std::memory_order_seq_cst);
        if (c.consumed.load(std::memory_order_seq_cst) < published_)
            FutexWait(&c.consumedWord, seen, 20);
        c.childWaiting.store(0, std::memory_order_relaxed);
    }
    return true;
}

bool FrameReader::take(const Present& present, std::string* fault) {
    SharedControl& c = region_.control();
    uint64_t slots = static_cast<uint64_t>(region_.layout().slots);
    // The other process can change the count at any time, so the check and the loop share one
    // snapshot; later pictures wait for the next call.
    uint64_t published = c.published.load(std::memory_order_acquire);  // once
    // With 3 slots and consumed_ at 4, counts 4 to 7 pass, while 3 and 8 are refused.
    if (published < consumed_ || published - consumed_ > slots) {
        if (fault) *fault = "its frame count ran outside the ring";
        return false;
    }
    for (uint64_t n = consumed_; n < published; ++n) {
        int slot = static_cast<int>(n % slots);
        FrameSlotInfo info;
        // The checks and present use this private copy, so the descriptor cannot change between
        // them.
        std::memcpy(&info, &c.ring[slot], sizeof info);  // once
        if (info.sequence != n) {
            if (fault) *fault = "a frame descriptor for another frame";
            return false;
        }
        if (info.reason < static_cast<uint32_t>(FrameReason::Swap) ||
            info.reason > static_cast<uint32_t>(FrameReason::Final)) {
            if (fault) *fault = "a frame of unknown reason";
            return false;
        }
        // The slot is freed right after this returns, so present must be done with the pixels by
        // then.
        present(region_.view(slot), info);
        consumed_ = n + 1;
        c.consumed.store(consumed_, std::memory_order_seq_cst);
        // A futex works on 32 bits, hence this shortened twin of consumed. It must change before
        // childWaiting is read, or a publisher about to sleep could miss it.
        c.consumedWord.store(static_cast<uint32_t>(consumed_), std::memory_order_seq_cst);
        if (c.childWaiting.load(std::memory_order_seq_cst)) FutexWake(&c.consumedWord);
    }
    return true;
}

bool FrameReader::sleepUnlessWaiting() {
    SharedControl& c = region_.control();
    // Set before published is read; in the other order, a picture published in between would send
    // no wake-up and the reader would sleep on it.
    c.parentWaiting.store(1, std::memory_order_seq_cst);
    if (c.published.load(std::memory_order_seq_cst) != consumed_) {
        c.parentWaiting.store(0, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void FrameReader::awake() { region_.control().parentWaiting.store(0, std::memory_order_relaxed); }

}  // namespace host
