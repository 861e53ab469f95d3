// presenter.h - host side (presenters): where the host shows the frames, and where a window's
// input comes from.
//
// A Presenter is the session's frame sink: it receives the screen bitmap after every swap (and
// after the menu control redraws it). The headless one writes PNG files (png_presenter.h); the
// window presenter (SDL2, window/sdl_window.h) also supplies keyboard input and quitting, and
// runs on real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/session/frame_sink.h"
#include "host/session/inspector_model.h"

namespace host {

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

// A presenter is the session's frame sink (frame_sink.h: pictures, input, status) that can be
// opened for a run's screen, writes the run's pictures as PNG files and may show the inspector.
class Presenter : public FrameSink {
  public:
    // Prepare to show frames of config's size; false and a one-line error when that fails.
    virtual bool open(const PresenterConfig& config, std::string* error) = 0;
    // Files written so far (the run prints them).
    virtual std::vector<std::string> writtenFiles() const { return {}; }
    // The inspector's model this presenter shows (null: none); the run fills it.
    virtual InspectorModel* inspector() { return nullptr; }
    // A script's shot or a screenshot as a PNG file (png_writer.h).
    bool writePicture(const std::string& path, const ScreenView& screen, int scale,
                      std::string* error) override;
};

// The window presenter (window/sdl_window.cpp). Available: a display exists that it can open.
bool WindowPresenterAvailable();
std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error);

}  // namespace host
