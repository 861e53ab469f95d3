// screen_presets.h - host side: named handset screen sizes for --screen (qvga, wvga, ...).
//
// Sizes are portrait (width first, the narrower side); --landscape turns them. Each is named by
// the class of handsets that had it, never after a maker or a product. A preset is a screen
// only: a whole handset is a device profile (--device).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct ScreenPreset {
    const char* name;  // the class of handsets that had it
    int width, height;
    const char* what;            // which handsets had it
    const char* formerName = nullptr;  // a name it had before, still accepted
};

const std::vector<ScreenPreset>& ScreenPresets();

// The preset of that name or former name, case ignored; *former (when given) is set when the
// name was a former one.
std::optional<ScreenPreset> FindScreenPreset(const std::string& name, bool* former = nullptr);

// "square, mini, ..." for messages.
std::string ScreenPresetNames();

}  // namespace host
