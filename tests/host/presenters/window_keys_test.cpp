// window_keys_test.cpp - host side tests: the window's keyboard as the handset keypad.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/presenters/window/window_keys.h"
#include "host/session/keys.h"

namespace {

using host::MapWindowKey;
using host::WindowKey;
using Action = WindowKey::Action;

// One expected mapping. A row of kCases reaches the test through GetParam, its sym and mod go into
// MapWindowKey, and the action and key that come back must both match the row.
struct KeyCase {
    const char* what;
    SDL_Keycode sym;
    // SDL modifier mask held with the key. Shift turns 8 into star and 3 into pound but leaves 5 a
    // digit, and Ctrl leaves 7 a digit.
    uint16_t mod;
    Action action;
    // Handset code for a Keypad action. Every other action, None included, must come back with 0.
    uint16_t key;
};

// Digit codes run upward from 0xE021 for 0, so 7 is 0xE021 + 7 = 0xE028. The top row and the
// numeric keypad give the same code for a digit, while the two minus keys differ: the main one is
// Slower, the keypad one is pound.
const KeyCase kCases[] = {
    {"0", SDLK_0, KMOD_NONE, Action::Keypad, 0xE021},
    {"1", SDLK_1, KMOD_NONE, Action::Keypad, 0xE022},
    {"5", SDLK_5, KMOD_NONE, Action::Keypad, 0xE026},
    {"9", SDLK_9, KMOD_NONE, Action::Keypad, 0xE02A},
    {"keypad 0", SDLK_KP_0, KMOD_NONE, Action::Keypad, 0xE021},
    {"keypad 4", SDLK_KP_4, KMOD_NONE, Action::Keypad, 0xE025},
    {"keypad 9", SDLK_KP_9, KMOD_NONE, Action::Keypad, 0xE02A},
    {"digit with Ctrl", SDLK_7, KMOD_LCTRL, Action::Keypad, 0xE028},
    {"keypad *", SDLK_KP_MULTIPLY, KMOD_NONE, Action::Keypad, KeyStar},
    {"*", SDLK_ASTERISK, KMOD_NONE, Action::Keypad, KeyStar},
    {"Shift+8", SDLK_8, KMOD_LSHIFT, Action::Keypad, KeyStar},
    {"keypad -", SDLK_KP_MINUS, KMOD_NONE, Action::Keypad, KeyPound},
    {"#", SDLK_HASH, KMOD_NONE, Action::Keypad, KeyPound},
    {"Shift+3", SDLK_3, KMOD_RSHIFT, Action::Keypad, KeyPound},
    {"Shift+5 is still 5", SDLK_5, KMOD_LSHIFT, Action::Keypad, 0xE026},
    {"up", SDLK_UP, KMOD_NONE, Action::Keypad, KeyUp},
    {"down", SDLK_DOWN, KMOD_NONE, Action::Keypad, KeyDown},
    {"left", SDLK_LEFT, KMOD_NONE, Action::Keypad, KeyLeft},
    {"right", SDLK_RIGHT, KMOD_NONE, Action::Keypad, KeyRight},
    {"Enter", SDLK_RETURN, KMOD_NONE, Action::Keypad, KeySelect},
    {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, Action::Keypad, KeySelect},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Action::Keypad, KeyClr},
    {"F5", SDLK_F5, KMOD_NONE, Action::Suspend, 0},
    {"F6", SDLK_F6, KMOD_NONE, Action::Resume, 0},
    {"F12", SDLK_F12, KMOD_NONE, Action::Screenshot, 0},
    {"F9", SDLK_F9, KMOD_NONE, Action::Capture, 0},
    {"P", SDLK_p, KMOD_NONE, Action::Pause, 0},
    {"period", SDLK_PERIOD, KMOD_NONE, Action::Step, 0},
    {"Tab", SDLK_TAB, KMOD_NONE, Action::Fast, 0},
    {"minus", SDLK_MINUS, KMOD_NONE, Action::Slower, 0},
    {"equals", SDLK_EQUALS, KMOD_NONE, Action::Faster, 0},
    {"keypad minus is still pound", SDLK_KP_MINUS, KMOD_NONE, Action::Keypad, KeyPound},
    {"Esc", SDLK_ESCAPE, KMOD_NONE, Action::Back, 0},
    {"F3", SDLK_F3, KMOD_NONE, Action::Keypad, host::kKeySoft1},
    {"F4", SDLK_F4, KMOD_NONE, Action::Keypad, host::kKeySoft2},
    {"K", SDLK_k, KMOD_NONE, Action::ToggleKeypad, 0},
    {"F7", SDLK_F7, KMOD_NONE, Action::Snapshot, 0},
    {"R", SDLK_r, KMOD_NONE, Action::Reload, 0},
    {"[", SDLK_LEFTBRACKET, KMOD_NONE, Action::SecondBack, 0},
    {"]", SDLK_RIGHTBRACKET, KMOD_NONE, Action::SecondOn, 0},
    {"Home", SDLK_HOME, KMOD_NONE, Action::ToStart, 0},
    {"a letter", SDLK_a, KMOD_NONE, Action::None, 0},
    {"space", SDLK_SPACE, KMOD_NONE, Action::None, 0},
    {"F1", SDLK_F1, KMOD_NONE, Action::None, 0},
    {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, Action::None, 0},
    {"Delete is not clr", SDLK_DELETE, KMOD_NONE, Action::None, 0},
};

class WindowKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WindowKeyTable, MapsToTheHandsetKeyOrHostAction) {
    const KeyCase& c = GetParam();
    WindowKey k = MapWindowKey(c.sym, c.mod);
    EXPECT_EQ(k.action, c.action) << c.what;
    EXPECT_EQ(k.key, c.key) << c.what << ": got 0x" << std::hex << k.key;
}

// No name generator is given, so gtest numbers these tests by row. Inserting a row renumbers the
// later ones, and the what text in a failure message is the steadier way to find a case.
INSTANTIATE_TEST_SUITE_P(Keys, WindowKeyTable, ::testing::ValuesIn(kCases));

TEST(WindowKeys, EveryKeypadCodeIsReachable) {
    // The twelve keypad keys and the five navigation keys, each from some desktop key.
    const uint16_t wanted[] = {0xE021, 0xE022, 0xE023,  0xE024,  0xE025,   0xE026,
                               0xE027, 0xE028, 0xE029,  0xE02A,  KeyStar,  KeyPound,
                               KeyClr, KeyUp,  KeyDown, KeyLeft, KeyRight, KeySelect};
    for (uint16_t code : wanted) {
        bool found = false;
        // SDL keycodes below 0x80 are the ASCII values, so this range covers digits, '*', '#',
        // Return (0x0D) and Backspace (0x08).
        for (SDL_Keycode sym = 0; sym < 0x80 && !found; ++sym)
            for (uint16_t mod : {uint16_t(KMOD_NONE), uint16_t(KMOD_LSHIFT)})
                found = found || MapWindowKey(sym, mod).key == code;
        // Arrows and numeric keypad keys have keycodes far above 0x7F, built from their scancodes,
        // so the scan above cannot meet them and they are tried by name.
        for (SDL_Keycode sym : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_KP_MULTIPLY})
            found = found || MapWindowKey(sym, KMOD_NONE).key == code;
        // EXPECT rather than ASSERT lets one run report every unreachable code.
        EXPECT_TRUE(found) << "no desktop key gives 0x" << std::hex << code;
    }
}

struct NamesCase {
    const char* what;
    uint16_t key;
    std::vector<host::KeyBinding> bindings;
    // Compared as a whole vector, so order matters and an extra name fails the case.
    std::vector<std::string> names;
};

class WindowKeyNamesTable : public ::testing::TestWithParam<NamesCase> {};

TEST_P(WindowKeyNamesTable, TheUsersBindingsFirstThenVelkarsOwnShortestFirst) {
    const NamesCase& c = GetParam();
    // Bindings for the asked key come first in their given order, which is why "Keypad 8" precedes
    // the shorter "Up". A built-in name is left out once a binding gives that desktop key to
    // another handset key: with "Keypad 8" bound to up, Key8 keeps only "8".
    EXPECT_EQ(host::WindowKeyNames(c.key, c.bindings), c.names) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, WindowKeyNamesTable,
    ::testing::Values(
        NamesCase{"a digit", Key5, {}, {"5", "Keypad 5"}},
        NamesCase{"star", KeyStar, {}, {"*", "Keypad *"}},
        NamesCase{"select", KeySelect, {}, {"Return", "Keypad Enter"}},
        NamesCase{"soft1", host::kKeySoft1, {}, {"F3"}},
        NamesCase{"clr", KeyClr, {}, {"Backspace"}},
        NamesCase{"clr, beside a binding of another key", KeyClr, {{"W", KeyUp, "f"}},
                  {"Backspace"}},
        NamesCase{"up, bound to W and the keypad's 8", KeyUp,
                  {{"W", KeyUp, "f"}, {"Keypad 8", KeyUp, "f"}},
                  {"W", "Keypad 8", "Up"}},
        NamesCase{"8, whose keypad key the user gave to up", Key8,
                  {{"Keypad 8", KeyUp, "f"}},
                  {"8"}},
        NamesCase{"select, given K, velkar's own keypad key", KeySelect,
                  {{"K", KeySelect, "f"}},
                  {"K", "Return", "Keypad Enter"}},
        NamesCase{"a key only a binding reaches", 0xE0F0, {{"Q", 0xE0F0, "f"}}, {"Q"}}),
    [](const ::testing::TestParamInfo<NamesCase>& tested) {
        // gtest accepts only letters, digits and underscores in a parameter name, so "a digit"
        // becomes "a_digit". Names must also be unique, so two what texts may not differ in
        // punctuation alone.
        std::string name;
        // The cast to unsigned char matters because std::isalnum is undefined for negative values
        // other than EOF.
        for (const char* p = tested.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

}  // namespace
