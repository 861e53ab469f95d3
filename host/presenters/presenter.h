// presenter.h - host side: where the host shows the frames, and where a window's input comes from.
//
// A Presenter receives the screen bitmap after every swap (and after the menu control redraws
// it). The headless one writes PNG files (png_presenter.h); the window presenter (SDL2,
// window/sdl_window.h) also supplies keyboard input and quitting, and runs on real time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/presenters/inspector/inspector_model.h"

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
    Faster
};
struct InputEvent {
    InputKind kind = InputKind::Quit;
    uint16_t key = 0;
};

// A keyboard key (by the name SDL gives it: "W", "Space", "Keypad 8") that stands for a
// handset key in a window, besides the built-in keys.
struct KeyBinding {
    std::string keyboardKey;
    uint16_t handsetKey = 0;
    std::string origin;  // where it was set ("FILE line 3: keys.up"), for errors
};

// The error for a binding whose keyboard key has no such name.
inline std::string UnknownKeyName(const KeyBinding& b) {
    return "velkar: " + b.origin + ": '" + b.keyboardKey +
           "' is not a keyboard key name (such as \"W\", \"Space\", \"Keypad 8\")";
}

struct PresenterConfig {
    int width = 176;
    int height = 220;
    int depth = 16;
    int scale = 0;        // 0: the presenter's own default (1 for PNGs)
    std::string appName;  // names the window, prefixes the PNG files
    std::string outDir = "out";
    uint64_t shotEvery = 0;               // PNG presenter: also write every N-th frame (0: never)
    std::vector<KeyBinding> keyBindings;  // window: keys added to the built-in ones
    int fpsCap = 0;                       // window: draw at most this often a second (0: no cap)
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Prepare to show frames of config's size; false and a one-line error when that fails.
    virtual bool open(const PresenterConfig& config, std::string* error) = 0;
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
    // Presenters that cannot wait that finely wait the whole milliseconds that cover it.
    virtual void waitInputFor(std::chrono::microseconds timeout, std::vector<InputEvent>& events) {
        waitInput(static_cast<int>((std::max<int64_t>(0, timeout.count()) + 999) / 1000), events);
    }
    // Files written so far (the run prints them).
    virtual std::vector<std::string> writtenFiles() const { return {}; }
    // What state the run's clock is in ("paused", "speed 2x", ...; empty: running as usual),
    // for a window to show.
    virtual void showStatus(const std::string& status) { (void)status; }
    // The inspector's model this presenter shows (null: none); the run fills it.
    virtual InspectorModel* inspector() { return nullptr; }
};

// The window presenter (window/sdl_window.cpp). Available: a display exists that it can open.
bool WindowPresenterAvailable();
std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error);

}  // namespace host
