// device_profile.cpp - host side: the device profile's property table.
#include "host/session/device_profile.h"

namespace host {

const PropertyTable<DeviceProfile>& DeviceProperties() {
    static const PropertyTable<DeviceProfile> table = {
#define VELKAR_DEVICE_PROPERTY(kind, member, name, initial, allowed, description) \
    MakeProperty<property::kind>(name, &DeviceProfile::member, allowed, description),
#include "host/session/device_properties.def"
#undef VELKAR_DEVICE_PROPERTY
    };
    return table;
}

}  // namespace host
