// screen_presets.h - host side: named handset screen sizes for --screen (qvga, wvga, ...).
//
// Sizes are portrait (width first, the narrower side); --landscape turns them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct ScreenPreset {
    const char* name;
    int width, height;
    const char* what;  // which handsets had it
};

const std::vector<ScreenPreset>& ScreenPresets();

// The preset of that name, case ignored.
std::optional<ScreenPreset> FindScreenPreset(const std::string& name);

// "square, mini, ..." for messages.
std::string ScreenPresetNames();

}  // namespace host
