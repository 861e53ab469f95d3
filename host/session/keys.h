// keys.h - host side: the handset's key names, as scripts and the command line write them.
//
// 0-9 (0xE021-0xE02A), star (0xE02B), pound (0xE02C), clr (0xE030), up, down, left, right
// (0xE031-0xE034), select (0xE035), or any code written in hex (0xE0.. for the keypad).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The code of a key name (case does not matter), or nothing.
std::optional<uint16_t> ParseKey(const std::string& name);
// The name of a code ("clr", "5", or "0xE0FF" for one without a name).
std::string KeyName(uint16_t code);

}  // namespace host
