// device_profile.h - host side (session): the handset a run plays, as plain data.
//
// Its fields, their defaults, allowed values and descriptions are the rows of
// device_properties.def; a new device setting is one row there. The text form of a profile is
// the property table's (property_table.h): "screen.width = 176" lines.
#pragma once

#include <cstdint>
#include <string>

#include "host/platform/ledger.h"
#include "host/session/property_table.h"

namespace host {

struct DeviceProfile {
#define VELKAR_DEVICE_PROPERTY(kind, member, name, initial, allowed, description) \
    property::kind::Type member = initial;
#include "host/session/device_properties.def"
#undef VELKAR_DEVICE_PROPERTY

    // The screen as the applet sees it: turned when the handset is held landscape.
    int screenWidth() const { return landscape ? height : width; }
    int screenHeight() const { return landscape ? width : height; }
};

// The rows of device_properties.def.
const PropertyTable<DeviceProfile>& DeviceProperties();

}  // namespace host
