// frame_ring.h - host side, both processes: pictures through the shared region's ring.
//
// The applet's process publishes each picture into the next slot of the ring and moves the
// published count on; velkar presents them in order from the shared pages and moves the
// consumed count on, which frees their slots. Neither side waits on the other per picture: the
// child sends a wake-up on the channel only when velkar has said it sleeps, and waits itself
// (on a futex in the region) only when every slot still holds a picture velkar has not taken.
// velkar checks what it reads: the count may run at most a ring ahead, each descriptor must
// name the publication it is for, and its reason must be one of the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/platform/pixel_format.h"
#include "host/process/shared_region.h"

namespace host {

// The applet's side.
class FramePublisher {
  public:
    // channel: where wake-ups go (-1: none, for tests).
    FramePublisher(SharedRegion& region, int channel) : region_(region), channel_(channel) {}
    // Wake a sleeping velkar only once this many pictures wait for it (1: at every picture, as
    // a window wants them at once; more: headless, where velkar takes them in batches). The
    // last picture of a run and a full ring wake it whatever this says.
    void wakeAfter(uint64_t pictures) { wakeAfter_ = pictures ? pictures : 1; }
    // Keep a picture's wake-up until sendDueWake (the child's next wait for input) instead of
    // sending it from publish. velkar, woken, tends to take the very processor the applet runs
    // on (a socket's wake-up hands it over), and a window's velkar then draws before the
    // applet gets it back: the applet's frame, which arms its next timer after the swap, would
    // wait for velkar's drawing. The last picture of a run and a full ring still wake at once.
    void deferWakes(bool on) { deferWakes_ = on; }
    // The wake-up a publish kept, if velkar still sleeps.
    void sendDueWake();
    // Copies screen into the next slot (waiting while velkar holds every slot; no copy when the
    // screen is that slot) and publishes it. False when velkar has not freed a slot within a
    // long while (it is gone or stuck).
    bool publish(const ScreenView& screen, uint64_t frame, uint64_t clockMs, FrameReason reason);
    // The slot the last picture went to (-1 before the first).
    int lastSlot() const { return last_; }
    // Waits until velkar has taken every picture published (a picture handed over as a file
    // must stay until velkar has written it).
    bool waitAllTaken(int timeoutMs);
    // The next slot, waiting until velkar has freed it; -1 when it does not in time. The next
    // publish goes into it.
    int claimSlot(int timeoutMs);

  private:
    SharedRegion& region_;
    int channel_;
    uint64_t published_ = 0;
    int last_ = -1;
    uint64_t wakeAfter_ = 1;
    bool deferWakes_ = false;
    bool wakeDue_ = false;

    void wakeIfWaiting();
};

// velkar's side.
class FrameReader {
  public:
    using Present = std::function<void(const ScreenView& screen, const FrameSlotInfo& info)>;
    explicit FrameReader(SharedRegion& region) : region_(region) {}
    // Presents every picture published since the last call, in order, freeing each slot after
    // it. False and why when the child broke the ring's rules (the applet's fault).
    bool take(const Present& present, std::string* fault);
    // Before velkar sleeps: answers whether a picture is waiting (then it must not sleep);
    // otherwise the child sends a wake-up for its next one.
    bool sleepUnlessWaiting();
    void awake();
    uint64_t consumed() const { return consumed_; }

  private:
    SharedRegion& region_;
    uint64_t consumed_ = 0;
};

}  // namespace host
