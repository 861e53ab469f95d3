// window_keys.h - host side: what a key of the desktop keyboard means in the velkar window.
//
// Digits, arrows, Enter and Backspace stand for the handset's keypad; a few more keys drive the
// host itself (suspend, resume, screenshot, back). Kept apart from the window so it can be tested.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/session/key_binding.h"

namespace host {

struct WindowKey {
    enum class Action {
        None,
        Keypad,
        ToggleKeypad,
        Suspend,
        Resume,
        Screenshot,
        Back,
        Capture,
        Pause,
        Step,
        Fast,
        Slower,
        Faster,
        Snapshot,
        Reload,
        SecondBack,
        SecondOn,
        ToStart
    };
    Action action = Action::None;
    uint16_t key = 0;  // Keypad: the handset key code (0xE021 ...)
};

// The meaning of a desktop key (its SDL key code and the modifiers held with it):
//   0-9 (top row or keypad)            handset 0-9 (0xE021-0xE02A)
//   keypad *, or a key that types *    star (0xE02B)
//   keypad -, or a key that types #    pound (0xE02C); Shift+8 and Shift+3 also give star and
//                                      pound, as on a US keyboard
//   arrows                             up, down, left, right (0xE031-0xE034)
//   Enter (either)                     select (0xE035)
//   Backspace                          clr (0xE030)
//   F3 / F4                            soft1 / soft2 (0xE036, 0xE037)
//   K                                  show or hide the on-screen keypad
//   F5 / F6 / F12                      suspend / resume / screenshot
//   F9                                 start or stop an animated capture
//   P / . / Tab (held)                 pause or resume / one frame / fast forward
//   - / =                              the speed a step down / up
//   F7                                 write a snapshot of the run
//   R                                  reload the applet (a rebuilt module), where it was
//   [ / ] / Home                       go back / forward a second, go to the start
//   Esc                                back (stop the applet; on the home screen, quit)
// A user's [keys] binding of a keyboard key wins over all of these.
WindowKey MapWindowKey(SDL_Keycode sym, uint16_t modifiers);

// Whether name is a keyboard key's name as SDL writes it ("W", "Space", "Keypad 8"), for the
// settings file's [keys].
bool KeyboardKeyNameKnown(const std::string& name);

// The keyboard keys that stand for a handset key, as SDL names them: the user's bindings first
// (the settings file's [keys], which win over velkar's own keys), then the built-in ones no
// binding has taken, shortest first ("5", "Keypad 5"; "*", "Keypad *").
std::vector<std::string> WindowKeyNames(uint16_t handsetKey,
                                        const std::vector<KeyBinding>& bindings);

}  // namespace host
