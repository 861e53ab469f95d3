// frame_sink.h - host side (session): where a run's pictures go and where its input comes from.
//
// The session hands every new picture of the screen to a FrameSink, and the run loop asks it for
// the user's input and hands it the pictures a script or a screenshot wants kept. The presenters
// (host/presenters/presenter.h) implement it; the session knows nothing of windows or files.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

// What a window hands the run loop. Keys are handset key codes (0xE021 ...); a window reports
// the first press of a key only (the applets repeat a held key themselves). Pause to Faster
// drive the run's clock: pause or resume it, one frame while paused, fast forward while held,
// the speed a step down or up.
enum class InputKind {
    KeyDown,
    KeyUp,
    Suspend,
    Resume,
    Screenshot,
    Quit,
    Capture,
    Pause,
    Step,
    FastOn,
    FastOff,
    Slower,
    Faster,
    // velkar's own, taken before the applet's process sees any input (the child refuses them):
    Snapshot,    // write a snapshot of the run where it is
    Reload,      // start the applet again with its module as it is now, where it was
    SecondBack,  // go back a second
    SecondOn,    // go forward a second, within the input recorded
    ToStart      // go back to the start
};
struct InputEvent {
    InputKind kind = InputKind::Quit;
    uint16_t key = 0;
};

// Which of a run's pictures a frame sink looks at: all of them (a window, a capture), or only
// the swaps whose frame number a modulus divides (PNG files every N frames, a progress line),
// beside the last picture, which every sink gets. Where the pictures come from another process,
// the others need not be handed over at all.
struct PictureDemand {
    bool all = true;
    std::vector<uint64_t> every;  // with !all: frame % m == 0 for one of these
    bool wants(uint64_t frame) const {
        if (all) return true;
        for (uint64_t m : every)
            if (m && frame % m == 0) return true;
        return false;
    }
};

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // A new picture on the screen: frame is the number of swaps so far (0 before the first,
    // e.g. for a menu drawn before any frame). Called on the event thread; must not allocate
    // per call in the steady state.
    virtual void present(const ScreenView& screen, uint64_t frame) = 0;
    // The end of the run: the last picture (the PNG presenter writes its final file here).
    virtual void finish(const ScreenView& screen, uint64_t frame) { (void)screen, (void)frame; }

    // A window: it supplies input and the run loop uses real time for it.
    virtual bool interactive() const { return false; }
    // Wait at most timeoutMs (0: just poll) for input, appending what arrived to events.
    virtual void waitInput(int timeoutMs, std::vector<InputEvent>& events) {
        (void)timeoutMs, (void)events;
    }
    // The same to the microsecond: the run loop waits for input until its next timer is due.
    // Sinks that cannot wait that finely wait the whole milliseconds that cover it.
    virtual void waitInputFor(std::chrono::microseconds timeout, std::vector<InputEvent>& events) {
        waitInput(static_cast<int>((std::max<int64_t>(0, timeout.count()) + 999) / 1000), events);
    }
    // While it waits for input, also end the wait when fd becomes readable (-1: none): a window
    // that shows another process's pictures wakes when that process sends some.
    virtual void wakeOn(int fd) { (void)fd; }
    // What state the run's clock is in ("paused", "speed 2x", ...; empty: running as usual),
    // for a window to show.
    virtual void showStatus(const std::string& status) { (void)status; }
    // The run replays input it was given before (a seek, a reload, a restored snapshot): its
    // pictures until the replay is over are nobody's to look at.
    virtual void replaying(bool on) { (void)on; }
    // Whether it looks at the pictures of a replay at all (true: it is shown every one, as any
    // other); one that does not lets the replay leave them undrawn until shortly before each
    // moment the picture counts (run_loop.cpp).
    virtual bool looksAtReplay() const { return true; }
    // A short notice for a moment (a shot written, a capture started or stopped), for a window
    // to show over the picture.
    virtual void showNotice(const std::string& text) { (void)text; }

    // Keep screen as the picture file path, each pixel scale x scale (a script's shot, a
    // screenshot). False and a one-line error when it cannot be written; a sink that keeps no
    // files answers so.
    virtual bool writePicture(const std::string& path, const ScreenView& screen, int scale,
                              std::string* error) {
        (void)screen, (void)scale;
        if (error) *error = "velkar: cannot write " + path + ": this run keeps no pictures";
        return false;
    }
    // The same as dir/STEM-N.png for the smallest N no file has (a screenshot: never over an
    // earlier one); *path is the name written.
    virtual bool writeNumberedPicture(const std::string& dir, const std::string& stem,
                                      const ScreenView& screen, int scale, std::string* path,
                                      std::string* error) {
        (void)screen, (void)scale, (void)path;
        if (error) *error = "velkar: cannot write " + dir + "/" + stem + "-N.png: this run keeps no pictures";
        return false;
    }
};

}  // namespace host
