// command_devices.cpp - host side: velkar devices, the device profiles and where they come from;
// velkar devices show NAME, one profile as a file with the origin of every value.
#include <algorithm>

#include "host/graphics/mesa_limits.h"
#include "host/program/commands.h"
#include "host/program/device_catalog.h"

namespace host {

namespace {

// Lists the device profiles, or prints one as profile text, with results on out and complaints on
// err. DevicesCommand picks between the two from the words after the command and hands both the
// user's profile directory, which may be empty. Status 2 means the request could not be met; 1
// means the output was printed but a profile error or a Mesa limit came with it.
int ListAll(const std::string& userDir, FILE* out, FILE* err) {
    std::vector<std::string> errors;
    std::vector<DeviceListing> devices = ListDevices(userDir, &errors);
    size_t nameWidth = 0, screenWidth = 0, titleWidth = 0;
    for (const DeviceListing& d : devices) {
        nameWidth = std::max(nameWidth, d.name.size());
        screenWidth = std::max(screenWidth, d.screen.size());
        titleWidth = std::max(titleWidth, d.title.size());
    }
    for (const DeviceListing& d : devices)
        std::fprintf(out, "%-*s  %-*s  %-*s  %s%s\n", static_cast<int>(nameWidth), d.name.c_str(),
                     static_cast<int>(screenWidth), d.screen.c_str(), static_cast<int>(titleWidth),
                     d.title.c_str(), d.from.c_str(),
                     d.hidesShipped ? " (instead of the shipped one)" : "");
    std::fprintf(out, "your own: %s\n",
                 userDir.empty() ? "none (no XDG_CONFIG_HOME or HOME, or hidden)"
                                 : (userDir + "/NAME.toml").c_str());
    // Errors follow the listing, so one bad profile doesn't hide what ListDevices did return; it
    // only turns the status to 1.
    for (const std::string& e : errors) std::fprintf(err, "%s\n", e.c_str());
    return errors.empty() ? 0 : 1;
}

int ShowOne(const std::string& nameOrFile, const std::string& userDir, FILE* out, FILE* err) {
    LoadedDevice device;
    std::string error;
    if (!LoadDevice(nameOrFile, userDir, &device, &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 2;
    }
    const DeviceProfile& d = device.profile;
    std::fprintf(out, "# %s: %s, from %s\n", d.name.c_str(), d.title.c_str(),
                 device.source.c_str());
    std::fprintf(out, "# Each value with where it came from; this text is a profile file.\n");
    std::fputs(WriteDeviceText(device).c_str(), out);
    // An empty answer means Mesa meets the profile. Otherwise the profile is still printed whole,
    // the reason goes into a # line so the text stays a profile file, and the status is 1.
    std::string above = GlLimitsAboveMesa(d.gl, d.screenWidth(), d.screenHeight(), d.depth);
    std::fprintf(out, "\n# Mesa here: %s\n",
                 above.empty() ? "gives all of its GL" : ("refused, " + above).c_str());
    return above.empty() ? 0 : 1;
}

}  // namespace

int DevicesCommand(const std::vector<std::string>& argv, const std::string& userDevicesDir,
                   FILE* out, FILE* err) {
    // Drops the program and command names; the min keeps the start inside a shorter argv. A lone
    // "show" leaves one word and falls through to the usage message.
    std::vector<std::string> args(argv.begin() + std::min<size_t>(argv.size(), 2), argv.end());
    if (args.empty()) return ListAll(userDevicesDir, out, err);
    if (args[0] == "show" && args.size() == 2) return ShowOne(args[1], userDevicesDir, out, err);
    std::fprintf(err, "velkar: devices takes nothing, or show NAME (a profile's name or file)\n");
    return 2;
}

}  // namespace host
