// shared_region.h - host side, both processes: the memory velkar shares with the applet's
// process: a ring of screen buffers and the control block beside it.
//
// velkar makes it (a memfd), gives it its final size and seals it against shrinking, growing
// and further seals before the applet's process ever maps it, so that the child cannot pull
// pages out from under velkar's mapping (a SIGBUS in velkar) or make it larger. The child
// writes frames and the state a report needs when it can no longer speak for itself: the last
// events, the call in progress since when, its backtrace on request. velkar reads all of it as
// untrusted input: the layout is velkar's own (never read back), every value is copied once
// and then checked.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/platform/pixel_format.h"
#include "host/session/call_stamp.h"
#include "host/session/event_ring.h"

namespace host {

constexpr uint32_t kSharedMagic = 0x564B5231;  // "VKR1"
constexpr int kMaxFrameSlots = 64;
constexpr int kMaxBacktraceFrames = 48;

// Why a picture was published.
enum class FrameReason : uint32_t {
    Swap = 1,     // eglSwapBuffers: a new frame
    Changed = 2,  // the screen changed between swaps (the menu drew)
    Final = 3,    // the run's last picture
};

// Where publication number n of the ring is, and what it shows.
struct FrameSlotInfo {
    uint64_t sequence = 0;  // n
    uint64_t frame = 0;     // swaps so far
    uint64_t clockMs = 0;   // the session's clock at the picture
    uint32_t reason = 0;
    uint32_t reserved = 0;
};

// The watchdog's fallback when velkar may not attach to the child: velkar raises request and
// signals the child; the child's handler writes its event thread's backtrace and sets answered
// to the request it served.
struct BacktraceArea {
    std::atomic<uint32_t> request{0};
    std::atomic<uint32_t> answered{0};
    int32_t tid = 0;
    uint32_t count = 0;
    uint64_t pc[kMaxBacktraceFrames] = {};
};

// The child's own record of a fatal signal, written by its handler in steps, so that velkar
// has the signal and the place even when the handler dies of the smashed stack it reports.
struct FaultRecord {
    std::atomic<uint32_t> stage{0};  // 0: none; 1: signal and place; 2: the backtrace as well
    int32_t signal = 0;
    int32_t code = 0;  // si_code
    uint32_t count = 0;  // of frames
    uint64_t address = 0;  // si_addr
    uint64_t pc = 0;
    uint64_t frames[kMaxBacktraceFrames] = {};
};

struct SharedControl {
    uint32_t magic = 0;
    uint32_t slots = 0;
    // Frames: the child has published `published` pictures; velkar is done with the first
    // `consumed` of them. Publication n lives in slot n % slots, described by ring[n % slots].
    std::atomic<uint64_t> published{0};
    std::atomic<uint64_t> consumed{0};
    // Futex words: the child waits on consumed (for a free slot) with childWaiting set; velkar
    // sleeps with parentWaiting set and the child then sends it a wake-up.
    std::atomic<uint32_t> childWaiting{0};
    std::atomic<uint32_t> parentWaiting{0};
    std::atomic<uint32_t> consumedWord{0};  // low bits of consumed, for FUTEX_WAIT
    // velkar asks the run to end (the stop signal it got): the child takes it at its next
    // picture or wait for input, as it would take that signal.
    std::atomic<uint32_t> stopRequest{0};
    FrameSlotInfo ring[kMaxFrameSlots];
    CallStamp call;
    EventRing events;
    BacktraceArea backtrace;
    FaultRecord fault;
};

// What the ring of screen buffers may take at most, whatever the screen (small screens get
// more slots, never fewer than four).
constexpr size_t kRingBytes = 4u << 20;

// The region's size and where everything is in it, from velkar's own numbers.
struct SharedLayout {
    int width = 0, height = 0, depth = 16;
    int slots = 4;
    size_t frameBytes() const {
        return static_cast<size_t>(width) * static_cast<size_t>(height) * (depth / 8);
    }
    // Page-aligned, so that each screen buffer starts on a page of its own.
    static size_t ControlBytes();
    size_t slotOffset(int slot) const;
    size_t totalBytes() const;
    bool valid() const;  // sizes the ring can hold (1..4096 a side, depth 16 or 32, 1..64 slots)
    // As many slots as fit kRingBytes (at least 4, at most kMaxFrameSlots): a small screen's
    // ring holds many pictures, so that velkar may take them in batches.
    static int SlotsFor(int width, int height, int depth);
};

class SharedRegion {
  public:
    // velkar's side: a new region for layout, sized, sealed and mapped; null and a one-line
    // error when the kernel refuses any step.
    static std::unique_ptr<SharedRegion> Create(const SharedLayout& layout, std::string* error);
    // The applet's side: fd (not owned) mapped, after checking its size and its seals; null
    // and why otherwise.
    static std::unique_ptr<SharedRegion> Attach(int fd, const SharedLayout& layout,
                                                std::string* error);
    ~SharedRegion();
    SharedRegion(const SharedRegion&) = delete;
    SharedRegion& operator=(const SharedRegion&) = delete;

    int fd() const { return fd_; }  // velkar's side: the memfd to hand the child; -1 otherwise
    const SharedLayout& layout() const { return layout_; }
    SharedControl& control() { return *static_cast<SharedControl*>(base_); }
    uint8_t* slot(int i) { return static_cast<uint8_t*>(base_) + layout_.slotOffset(i); }
    ScreenView view(int i) {
        return ScreenView{slot(i), layout_.width, layout_.height, layout_.depth};
    }
    void closeFd();

  private:
    SharedRegion(const SharedLayout& layout, void* base, int fd)
        : layout_(layout), base_(base), fd_(fd) {}
    SharedLayout layout_;
    void* base_;
    int fd_;
};

// The seals velkar puts on the region, and checks for on the child's side.
int SharedRegionSeals();

}  // namespace host
