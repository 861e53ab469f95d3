// key_binding.h - host side (session): a keyboard key that stands for a handset key in a window.
//
// Set by the settings file's [keys] and carried in the run plan; the window (its plug-in knows
// the keyboard's key names) adds them to its built-in keys.
#pragma once

#include <cstdint>
#include <string>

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

namespace property {

// A binding in a run plan's text form: the handset key's name, then the keyboard key and the
// origin as quoted texts: up "W" "config.toml line 3: keys.up".
struct Binding {
    using Type = KeyBinding;
    static constexpr const char* kWhat = "a handset key, a quoted keyboard key and a quoted origin";
    static std::string Write(const Type& value);
    static bool Read(const std::string& text, Type* value);
};

}  // namespace property

}  // namespace host
