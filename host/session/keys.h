// keys.h - host side: the handset's key names, as scripts and the command line write them.
//
// 0-9 (0xE021-0xE02A), star (0xE02B), pound (0xE02C), clr (0xE030), up, down, left, right
// (0xE031-0xE034), select (0xE035), soft1 and soft2 (0xE036, 0xE037: the two keys under the
// screen whose meaning the applet shows), or any code written in hex (0xE0.. for the keypad).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The soft keys, which the frame's own key names leave out.
constexpr uint16_t kKeySoft1 = 0xE036;
constexpr uint16_t kKeySoft2 = 0xE037;

// The code of a key name (case does not matter), or nothing.
std::optional<uint16_t> ParseKey(const std::string& name);
// The name of a code ("clr", "5", or "0xE0FF" for one without a name).
std::string KeyName(uint16_t code);
// Whether code has a name of its own (a key of some handset's keypad) rather than only a code.
bool KeyHasName(uint16_t code);
// "0-9, star, pound, clr, up, down, left, right, select, soft1, soft2" for messages.
std::string KeyNames();

}  // namespace host
