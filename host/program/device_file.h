// device_file.h - host side: a device profile as a person writes it, a TOML file read with toml++.
//
//   name = "my-phone"                 title = "my phone"         heap = "4M"
//   base = "keypad-large"             # optional: the profile it changes; else the default one
//   keypad = [["soft1", "up", "soft2"], ["left", "select", "right"], ["1", "2", "3"]]
//   [screen]  width = 240  height = 320  depth = 16  landscape = false  refresh = 60
//   [timer]   tick = 5
//   [menu]    title_font = 15  item_font = 14
//   [gl]      max_texture_size = 1024  max_viewport_dims = [1024, 1024]  extensions = "..."
// Each key is a row of the device profile's property table (device_properties.def,
// gl_limits.def: "screen.width" is [screen] width), typed and checked as the table says; an
// unknown key, a wrong type or a value the row does not allow is one error naming the file, the
// line and what was expected. What the file leaves out comes from its base.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "host/session/device_profile.h"

namespace host {

// A profile with where each of its values came from, by property name ("screen.width":
// "keypad-large.toml line 12"; "default" for the default profile's).
struct LoadedDevice {
    DeviceProfile profile;
    std::map<std::string, std::string> origins;
    std::string source;  // where it was read: a file, or "shipped"
};

// Finds the profile a file's base names (the catalog's lookup); false and its error when there
// is none.
using DeviceResolver =
    std::function<bool(const std::string& name, LoadedDevice* base, std::string* error)>;

// Reads a profile file's text. source names it in messages ("FILE line N: ..."); a profile
// without a name takes stem (its file's name). False and one line "velkar: SOURCE line N: ..."
// (or "velkar: SOURCE: ..." for values that do not go together).
bool ReadDeviceText(const std::string& text, const std::string& source, const std::string& stem,
                    const DeviceResolver& resolve, LoadedDevice* device, std::string* error);

// The profile in the same TOML, each value with its origin as a comment (velkar devices show):
// a file that reads back to the same profile.
std::string WriteDeviceText(const LoadedDevice& device);

}  // namespace host
