// window_keys.cpp - host side: the desktop keyboard as the handset's keypad in the window.
#include "host/presenters/window/window_keys.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>

#include "frame/platform.h"
#include "host/session/keys.h"

namespace host {

namespace {

// Turns SDL key codes into handset keys or host actions, and works the same mapping backwards to
// name the desktop keys that stand for a handset key. MapWindowKey depends on nothing but the key
// code and Shift, and knows nothing of the user's bindings. WindowKeyNames therefore puts the
// bindings first itself, then runs candidate key codes through MapWindowKey to find the built-in
// ones, so a key added to the switch turns up in the names without a second table.
WindowKey Keypad(uint16_t key) { return WindowKey{WindowKey::Action::Keypad, key}; }
WindowKey Host(WindowKey::Action action) { return WindowKey{action, 0}; }

}  // namespace

WindowKey MapWindowKey(SDL_Keycode sym, uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    // Shifted digits first: on a US keyboard * and # share the 8 and 3 keys, and SDL reports
    // the unshifted symbol.
    if (shift && sym == SDLK_8) return Keypad(KeyStar);
    if (shift && sym == SDLK_3) return Keypad(KeyPound);
    // The top-row digits are consecutive in SDL's codes and in the handset's, so the offset
    // carries over: 7 gives 0xE021 + 7 = 0xE028. Shift with a digit other than 8 or 3 still ends
    // here and gives the plain digit.
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return Keypad(static_cast<uint16_t>(0xE021 + (sym - SDLK_0)));
    switch (sym) {
    // Listed one by one because SDL numbers the keypad digits 1 to 9 and then 0, so the sum used
    // for the top row would give wrong keys here.
    case SDLK_KP_0:
        return Keypad(0xE021);
    case SDLK_KP_1:
        return Keypad(0xE022);
    case SDLK_KP_2:
        return Keypad(0xE023);
    case SDLK_KP_3:
        return Keypad(0xE024);
    case SDLK_KP_4:
        return Keypad(0xE025);
    case SDLK_KP_5:
        return Keypad(0xE026);
    case SDLK_KP_6:
        return Keypad(0xE027);
    case SDLK_KP_7:
        return Keypad(0xE028);
    case SDLK_KP_8:
        return Keypad(0xE029);
    case SDLK_KP_9:
        return Keypad(0xE02A);
    case SDLK_KP_MULTIPLY:
    case SDLK_ASTERISK:
        return Keypad(KeyStar);
    // The minus of the main keys has a code of its own, SDLK_MINUS, and slows the run instead.
    case SDLK_KP_MINUS:
    case SDLK_HASH:
    case SDLK_KP_HASH:
        return Keypad(KeyPound);
    case SDLK_UP:
        return Keypad(KeyUp);
    case SDLK_DOWN:
        return Keypad(KeyDown);
    case SDLK_LEFT:
        return Keypad(KeyLeft);
    case SDLK_RIGHT:
        return Keypad(KeyRight);
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return Keypad(KeySelect);
    case SDLK_BACKSPACE:
        return Keypad(KeyClr);
    case SDLK_F3:
        return Keypad(kKeySoft1);
    case SDLK_F4:
        return Keypad(kKeySoft2);
    case SDLK_k:
        return Host(WindowKey::Action::ToggleKeypad);
    case SDLK_F5:
        return Host(WindowKey::Action::Suspend);
    case SDLK_F6:
        return Host(WindowKey::Action::Resume);
    case SDLK_F12:
        return Host(WindowKey::Action::Screenshot);
    case SDLK_F9:
        return Host(WindowKey::Action::Capture);
    case SDLK_p:
        return Host(WindowKey::Action::Pause);
    case SDLK_PERIOD:
        return Host(WindowKey::Action::Step);
    case SDLK_TAB:
        return Host(WindowKey::Action::Fast);
    case SDLK_MINUS:
        return Host(WindowKey::Action::Slower);
    case SDLK_EQUALS:
    case SDLK_PLUS:
        return Host(WindowKey::Action::Faster);
    case SDLK_ESCAPE:
        return Host(WindowKey::Action::Back);
    case SDLK_F7:
        return Host(WindowKey::Action::Snapshot);
    case SDLK_r:
        return Host(WindowKey::Action::Reload);
    case SDLK_LEFTBRACKET:
        return Host(WindowKey::Action::SecondBack);
    case SDLK_RIGHTBRACKET:
        return Host(WindowKey::Action::SecondOn);
    case SDLK_HOME:
        return Host(WindowKey::Action::ToStart);
    default:
        return WindowKey{};
    }
}

bool KeyboardKeyNameKnown(const std::string& name) {
    return !name.empty() && SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

std::vector<std::string> WindowKeyNames(uint16_t handsetKey,
                                        const std::vector<KeyBinding>& bindings) {
    std::vector<std::string> names;
    // A binding to any handset key takes the desktop key away, not just one to the key asked
    // about: with "5" bound elsewhere, 0xE026 loses "5" but keeps "Keypad 5".
    auto taken = [&](SDL_Keycode sym) {
        for (const KeyBinding& b : bindings)
            if (SDL_GetKeyFromName(b.keyboardKey.c_str()) == sym) return true;
        return false;
    };
    for (const KeyBinding& b : bindings)
        if (b.handsetKey == handsetKey) {
            const char* name = SDL_GetKeyName(SDL_GetKeyFromName(b.keyboardKey.c_str()));
            // A name SDL can't resolve comes back as an empty key name; the binding's own text is
            // shown then.
            std::string shown = name && *name ? name : b.keyboardKey;
            if (std::find(names.begin(), names.end(), shown) == names.end()) names.push_back(shown);
        }
    // The built-in keys: every key code there is (those of the characters, and those SDL makes
    // from the keys that type none), whichever MapWindowKey gives this handset key.
    std::vector<SDL_Keycode> syms;
    for (SDL_Keycode c = 0x01; c < 0x80; ++c) syms.push_back(c);
    for (int code = SDL_SCANCODE_UNKNOWN + 1; code < SDL_NUM_SCANCODES; ++code)
        syms.push_back(SDL_SCANCODE_TO_KEYCODE(code));
    std::vector<std::string> builtIn;
    for (SDL_Keycode sym : syms) {
        if (sym == SDLK_UNKNOWN || taken(sym)) continue;
        // Asked without modifiers, so star is not listed under "8" although Shift+8 gives it.
        WindowKey k = MapWindowKey(sym, 0);
        if (k.action != WindowKey::Action::Keypad || k.key != handsetKey) continue;
        // Copied at once, since SDL may reuse the returned buffer at its next call.
        std::string name = SDL_GetKeyName(sym);
        if (!name.empty() && std::find(builtIn.begin(), builtIn.end(), name) == builtIn.end())
            builtIn.push_back(name);
    }
    // Stable, so names of equal length stay in the order tried: characters by code, then
    // scancodes. The user's bindings are not sorted and keep their own order.
    std::stable_sort(builtIn.begin(), builtIn.end(),
                     [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // Different key codes can share a name, so a built-in one may repeat a name a binding already
    // gave.
    for (const std::string& name : builtIn)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

}  // namespace host
