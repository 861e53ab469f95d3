// device_catalog.h - host side: the device profiles velkar knows and where each comes from.
//
// Three places, later ones hiding earlier ones of the same name: the default handset (built
// into the property table, kDefaultDeviceName: "default"), the profiles velkar ships
// (devices/*.toml in the source tree, built into the program), and the user's own,
// $XDG_CONFIG_HOME/velkar/devices/NAME.toml (or ~/.config/velkar/devices), which --no-config hides.
// A profile file named on the command line (--device FILE: anything with a '/' or ending in
// ".toml") is read wherever it is.
#pragma once

#include <string>
#include <vector>

#include "host/program/device_file.h"

namespace host {

// Where the user's profiles are looked for; an empty folder for none (no XDG_CONFIG_HOME and no
// HOME, or the user's settings hidden).
std::string UserDevicesDir();

// Whether what --device was given names a file rather than a profile.
bool NamesDeviceFile(const std::string& nameOrFile);

struct DeviceListing {
    std::string name, title, screen;  // screen: "176x220x16"
    std::string from;                 // "built in", "shipped", or the user's file
    bool hidesShipped = false;        // a user's profile of a shipped one's name
};

// Every profile under its name, the default first, then in name order; a user's file that does
// not read is listed with its error in errors. userDir empty: no user profiles.
std::vector<DeviceListing> ListDevices(const std::string& userDir,
                                       std::vector<std::string>* errors);

// The profile of that name (userDir's first, then the shipped ones, then the default), or of
// that file. False and one line naming it when there is none or it does not read.
bool LoadDevice(const std::string& nameOrFile, const std::string& userDir, LoadedDevice* device,
                std::string* error);

}  // namespace host
