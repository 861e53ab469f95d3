// device_catalog.cpp - host side: finding a device profile by name or file, and listing them all.
#include "host/program/device_catalog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "host/platform/input_file.h"
#include "host/program/shipped_devices.h"

namespace host {

namespace {

// A profile file is a page of text; anything larger is not one.
constexpr uint64_t kMaxDeviceFileBytes = 64u << 10;
// Bases of bases: enough for any sensible chain, and the end of a loop.
constexpr int kMostBases = 8;

// Only the last extension goes: "devices/a.b.toml" gives "a.b".
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Nothing is read here: the profile keeps the values its own type starts with, so this cannot
// fail.
LoadedDevice DefaultDevice() {
    LoadedDevice device;
    device.source = "built in";
    return device;
}

// The user's profile files in userDir, in name order (none for an empty or missing folder).
std::vector<std::string> UserFiles(const std::string& userDir) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!userDir.empty())
        for (const auto& entry : std::filesystem::directory_iterator(userDir, ec))
            if (entry.path().extension() == ".toml") files.push_back(entry.path().string());
    // A directory is read in no particular order; sorting keeps lists and error lines the same
    // from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Holds a reference to userDir, so the string must outlive the loader.
struct Loader {
    const std::string& userDir;
    int depth = 0;

    // Every name there is, from the files' names alone (nothing read).
    std::string KnownNames() const {
        // A set, so that a user's file named like a shipped one is counted once.
        std::set<std::string> names = {kDefaultDeviceName};
        for (const EmbeddedFile& f : ShippedDeviceFiles()) names.insert(Stem(f.path));
        for (const std::string& path : UserFiles(userDir)) names.insert(Stem(path));
        std::string list = kDefaultDeviceName;
        for (const std::string& name : names)
            if (name != kDefaultDeviceName) list += ", " + name;
        return list;
    }

    bool fromText(const std::string& text, const std::string& source, const std::string& stem,
                  LoadedDevice* device, std::string* error) {
        // Counts the texts being read inside one another, not the files read in all: from 0, eight
        // nested texts pass and the ninth is refused, which is what ends a loop of bases.
        if (++depth > kMostBases) {
            if (error) *error = "velkar: " + source + ": its bases go round in a circle";
            return false;
        }
        // A base is looked up by name just as a profile is, so a user's file can stand in for a
        // shipped base; byName then comes back into fromText one level deeper.
        DeviceResolver resolve = [this](const std::string& name, LoadedDevice* base,
                                        std::string* why) { return byName(name, base, why); };
        bool read = ReadDeviceText(text, source, stem, resolve, device, error);
        --depth;
        return read;
    }

    bool fromFile(const std::string& path, LoadedDevice* device, std::string* error) {
        std::optional<std::string> text =
            ReadInputFile(path, kMaxDeviceFileBytes, "the device profile", error);
        return text && fromText(*text, path, Stem(path), device, error);
    }

    bool byName(const std::string& name, LoadedDevice* device, std::string* error) {
        // Tested before any file, so neither a user's nor a shipped profile can take this name.
        if (name == kDefaultDeviceName) {  // the built-in handset's name is its own
            *device = DefaultDevice();
            return true;
        }
        // Once the user's file exists it decides the result: if it does not read, the lookup fails
        // and does not fall back to a shipped profile of that name.
        if (!userDir.empty()) {
            std::string path = userDir + "/" + name + ".toml";
            std::error_code ec;
            if (std::filesystem::exists(path, ec)) {
                if (!fromFile(path, device, error)) return false;
                // Lookup goes by file name but ListDevices files entries under the profile's own
                // name, so the two must agree. By now *device is already filled, even though the
                // result is false.
                if (device->profile.name != name) {
                    if (error)
                        *error = "velkar: " + path + ": its name is '" + device->profile.name +
                                 "', but its file is called " + name + ".toml";
                    return false;
                }
                return true;
            }
        }
        for (const EmbeddedFile& f : ShippedDeviceFiles()) {
            if (Stem(f.path) != name) continue;
            std::string text(reinterpret_cast<const char*>(f.data), f.size);
            return fromText(text, std::string(f.path) + " (shipped)", name, device, error);
        }
        if (error)
            *error = "velkar: no device profile named '" + name +
                     "' (the profiles: " + KnownNames() + "; velkar devices lists them)";
        return false;
    }
};

}  // namespace

std::string UserDevicesDir() {
    // A variable set to nothing counts as unset. The folder itself may not exist; UserFiles then
    // finds no files.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/velkar/devices";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/velkar/devices";
    return "";
}

bool NamesDeviceFile(const std::string& nameOrFile) {
    size_t n = nameOrFile.size();
    // The length test also keeps n - 5 from wrapping round: "a.toml" (6) is a file, while ".toml"
    // alone (5) is taken as a name.
    return nameOrFile.find('/') != std::string::npos ||
           (n > 5 && nameOrFile.compare(n - 5, 5, ".toml") == 0);
}

std::vector<DeviceListing> ListDevices(const std::string& userDir,
                                       std::vector<std::string>* errors) {
    std::map<std::string, DeviceListing> byName;
    // The shipped profiles must be listed before the user's: hidesShipped is read from the entry
    // about to be replaced.
    auto list = [&](const LoadedDevice& d, const std::string& from) {
        DeviceListing entry{d.profile.name, d.profile.title, d.profile.screenText(), from, false};
        auto it = byName.find(entry.name);
        if (it != byName.end()) entry.hidesShipped = it->second.from == "shipped";
        byName[entry.name] = entry;
    };
    Loader loader{userDir};
    for (const EmbeddedFile& f : ShippedDeviceFiles()) {
        LoadedDevice d;
        std::string text(reinterpret_cast<const char*>(f.data), f.size), error;
        // Read from the text directly, since byName would return a user's file of the same name
        // and list it as shipped.
        if (loader.fromText(text, std::string(f.path) + " (shipped)", Stem(f.path), &d, &error))
            list(d, "shipped");
        else if (errors)
            errors->push_back(error);
    }
    for (const std::string& path : UserFiles(userDir)) {
        LoadedDevice d;
        std::string error;
        // byName would answer this name with the built-in handset, which would then be listed as
        // coming from this file.
        if (Stem(path) == kDefaultDeviceName) {
            if (errors)
                errors->push_back("velkar: " + path +
                                  ": 'default' is the built-in handset's name; give this "
                                  "profile another");
            continue;
        }
        // Going through byName applies the name check too. A file that fails leaves a shipped
        // entry of its name in the list.
        if (loader.byName(Stem(path), &d, &error))
            list(d, path);
        else if (errors)
            errors->push_back(error);
    }
    LoadedDevice builtIn = DefaultDevice();
    std::vector<DeviceListing> all = {{builtIn.profile.name, builtIn.profile.title,
                                       builtIn.profile.screenText(), "built in", false}};
    // The map is already in name order; the default is skipped because it was put first above.
    for (const auto& [name, entry] : byName)
        if (name != kDefaultDeviceName) all.push_back(entry);
    return all;
}

bool LoadDevice(const std::string& nameOrFile, const std::string& userDir, LoadedDevice* device,
                std::string* error) {
    Loader loader{userDir};
    // A file given by path may hold a profile of another name; userDir still serves for its bases.
    if (NamesDeviceFile(nameOrFile)) return loader.fromFile(nameOrFile, device, error);
    return loader.byName(nameOrFile, device, error);
}

}  // namespace host
