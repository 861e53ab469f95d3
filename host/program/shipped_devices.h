// shipped_devices.h - host side: the device profiles velkar ships (devices/*.toml in the source
// tree), built into the program.
#pragma once

#include <vector>

#include "host/program/embedded_file.h"

namespace host {

// Every shipped profile file ("keypad-small.toml", ...), in name order.
const std::vector<EmbeddedFile>& ShippedDeviceFiles();

}  // namespace host
