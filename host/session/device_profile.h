// device_profile.h - host side (session): the handset a run plays, as plain data.
//
// Its fields, their defaults, allowed values and descriptions are the rows of
// device_properties.def (and, for its GL, of host/graphics/gl_limits.def); a new device setting
// is one row there. The text form of a profile is the property table's (property_table.h):
// "screen.width = 176" lines. CheckDeviceProfile says whether its values go together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/gl_limits.h"
#include "host/platform/ledger.h"
#include "host/platform/menu_host.h"
#include "host/session/property_table.h"

namespace host {

// The default handset's name: the profile every run plays unless told otherwise.
constexpr const char* kDefaultDeviceName = "default";

// A keypad as drawn: rows of key codes, 0 for a gap.
using KeyRows = std::vector<std::vector<uint16_t>>;

// The common feature phone's keypad: the soft keys and the navigation keys above the digits.
KeyRows DefaultKeypad();

namespace property {

// A keypad: "soft1 up soft2 / left select right / 1 2 3", key names (keys.h), - for a gap, /
// between rows; "none" for no keys. A key appears once; at most 8 keys a row and 12 rows.
struct KeyGrid {
    using Type = KeyRows;
    static constexpr ValueShape kShape = ValueShape::Grid;
    static constexpr const char* kWhat = "rows of key names split by /";
    static std::string Write(const Type& value);
    static bool Read(const std::string& text, Type* value);
};

}  // namespace property

struct DeviceProfile {
#define VELKAR_DEVICE_PROPERTY(kind, member, name, initial, allowed, description) \
    property::kind::Type member = initial;
#include "host/session/device_properties.def"
#undef VELKAR_DEVICE_PROPERTY
    GlLimits gl;  // gl_limits.def's rows, under "gl."

    // The screen as the applet sees it: turned when the handset is held landscape.
    int screenWidth() const { return landscape ? height : width; }
    int screenHeight() const { return landscape ? width : height; }
    // Whether the keypad has the key. A code with no name of its own (keys.h) is no key of any
    // keypad: scripts may send it on every handset.
    bool hasKey(uint16_t code) const;
    // "176x220x16" (the screen as the applet sees it).
    std::string screenText() const;
    // Whether this is the default handset, which reports need not name.
    bool isDefault() const { return name == kDefaultDeviceName; }
};

// The rows of device_properties.def and gl_limits.def.
const PropertyTable<DeviceProfile>& DeviceProperties();

// Why the profile's values do not go together ("" when they do): its colour bits against its
// screen's depth, its depth buffer against the one a screen of that depth gets, its viewport
// against its screen.
std::string CheckDeviceProfile(const DeviceProfile& device);
// Makes what a single setting changed agree with the rest: the colour bits follow the screen's
// depth, the depth buffer shrinks to the one it gets, the viewport grows to cover the screen.
void FitDeviceProfile(DeviceProfile* device);

// One line for messages and reports: "default (the common feature phone, 176x220x16)".
std::string DescribeDevice(const DeviceProfile& device);

}  // namespace host
