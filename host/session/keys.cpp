// keys.cpp - host side: key names and codes.
#include "host/session/keys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "frame/platform.h"

namespace host {

namespace {

// Turns key names into codes and back through one table, with digits computed from Key0 and hex as
// the form for codes the table lacks. A name KeyName gives can be read again by ParseKey.
struct Named {
    const char* name;
    uint16_t code;
};

const Named kKeys[] = {{"star", KeyStar},   {"pound", KeyPound},  {"clr", KeyClr},
                       {"up", KeyUp},       {"down", KeyDown},    {"left", KeyLeft},
                       {"right", KeyRight}, {"select", KeySelect}, {"soft1", kKeySoft1},
                       {"soft2", kKeySoft2}};

}  // namespace

std::optional<uint16_t> ParseKey(const std::string& text) {
    std::string name;
    for (char c : text) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Digits have consecutive codes: "7" gives Key0 + 7.
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<uint16_t>(Key0 + (name[0] - '0'));
    for (const Named& k : kKeys)
        if (name == k.name) return k.code;
    // At most four hex digits, so the value fits 16 bits. Checking the first digit rejects the
    // sign or space strtoul would accept, as in "0x-1".
    if (name.size() > 2 && name[0] == '0' && name[1] == 'x' && name.size() <= 6) {
        char* end = nullptr;
        unsigned long v = std::strtoul(name.c_str() + 2, &end, 16);
        if (*end == '\0' && std::isxdigit(static_cast<unsigned char>(name[2])))
            return static_cast<uint16_t>(v);
    }
    return std::nullopt;
}

std::string KeyName(uint16_t code) {
    if (code >= Key0 && code <= Key9) return std::string(1, static_cast<char>('0' + code - Key0));
    for (const Named& k : kKeys)
        if (code == k.code) return k.name;
    // "0xE0FF" and its terminator take seven of the eight bytes.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", code);
    return buffer;
}

// Relies on no name in the table starting with "0x".
bool KeyHasName(uint16_t code) { return KeyName(code).rfind("0x", 0) != 0; }

std::string KeyNames() {
    std::string names = "0-9";
    for (const Named& k : kKeys) names += std::string(", ") + k.name;
    return names;
}

}  // namespace host
