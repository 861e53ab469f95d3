// screen_presets.cpp - host side: the table of named screen sizes.
#include "host/program/screen_presets.h"

#include <strings.h>

namespace host {

// Holds the table of screen sizes and looks sizes up in it by name. The table is built on the
// first call and lives until the program ends, so references to it stay valid; the lookup and the
// list of names both walk it in its order.
const std::vector<ScreenPreset>& ScreenPresets() {
    static const std::vector<ScreenPreset> presets = {
        {"square", 128, 128, "early colour feature phones"},
        {"mini", 128, 160, "small feature phones"},
        {"keypad-smart", 176, 208, "first smartphones with a keypad", "s60"},
        {"qcif+", 176, 220, "the common feature phone (the default)"},
        {"qvga", 240, 320, "later feature phones"},
        {"wqvga", 240, 400, "wide feature phones, first touch phones"},
        {"hvga", 320, 480, "early touch smartphones"},
        {"nhd", 360, 640, "touch phones"},
        {"wvga", 480, 800, "later touch smartphones"},
    };
    return presets;
}

std::optional<ScreenPreset> FindScreenPreset(const std::string& name, bool* former) {
    // Cleared first, so a current name or no match leaves false.
    if (former) *former = false;
    for (const ScreenPreset& p : ScreenPresets()) {
        if (strcasecmp(p.name, name.c_str()) == 0) return p;
        // Entries without a former name hold null, which strcasecmp must not get. "S60" matches
        // here and answers keypad-smart, 176 by 208, with *former set.
        if (p.formerName && strcasecmp(p.formerName, name.c_str()) == 0) {
            if (former) *former = true;
            return p;
        }
    }
    return std::nullopt;
}

std::string ScreenPresetNames() {
    std::string names;
    for (const ScreenPreset& p : ScreenPresets())
        names += std::string(names.empty() ? "" : ", ") + p.name;
    return names;
}

}  // namespace host
