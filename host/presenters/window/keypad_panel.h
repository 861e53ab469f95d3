// keypad_panel.h - host side (presenters): the on-screen keypad the window shows beside the
// handset's screen: the device's keys laid out as its profile draws them, each labelled with
// the handset key and the keyboard keys that press it, the pressed ones lit.
//
// It knows nothing of SDL's window: the window (sdl_window.cpp) places the panel, hands it the
// mouse's clicks (keyAt) and the keys held, and shows the picture it draws.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/platform/screen_canvas.h"
#include "host/session/device_profile.h"
#include "host/session/key_binding.h"

namespace host {

class TextRenderer;

struct KeypadKey {
    uint16_t code = 0;
    CanvasRect rect;         // in the panel's pixels
    std::string label;       // the handset key: "5", "*", "select", an arrow
    std::string windowKeys;  // the keyboard keys that press it: "5"; with [keys]: "W Up"
};

class KeypadPanel {
  public:
    // Key cells and the space between and around them, in pixels.
    static constexpr int kKeyWidth = 64, kKeyHeight = 42, kGap = 6, kMargin = 10;

    KeypadPanel();
    ~KeypadPanel();
    KeypadPanel(const KeypadPanel&) = delete;
    KeypadPanel& operator=(const KeypadPanel&) = delete;

    // Lays out the keypad's rows (a device profile's), labelled with the window's keys for
    // them: bindings (the settings file's [keys]) first, then velkar's own (window_keys.h).
    void layOut(const KeyRows& rows, const std::vector<KeyBinding>& bindings);
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return keys_.empty(); }
    const std::vector<KeypadKey>& keys() const { return keys_; }
    // The key under the panel's pixel x, y (0: none, the gaps and margins included).
    uint16_t keyAt(int x, int y) const;

    // The panel's colour, for the window around it.
    static constexpr Rgb kPanel{0x2A, 0x2D, 0x33};

    // Draws the whole panel into picture (its size or larger), the keys in lit lit. False
    // when the DejaVu Sans font is missing: the keys are drawn without their labels.
    bool draw(const ScreenView& picture, const std::set<uint16_t>& lit);

  private:
    bool loadFonts();
    int width_ = 0, height_ = 0;
    std::vector<KeypadKey> keys_;
    std::unique_ptr<TextRenderer> labelFont_, keysFont_;
    bool fontsTried_ = false;
};

// The label of a handset key on the keypad: digits, * and #, arrows, the other keys' names.
std::string KeypadLabel(uint16_t code);

}  // namespace host
