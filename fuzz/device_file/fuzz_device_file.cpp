// fuzz_device_file.cpp - fuzz target: a device profile file (TOML) read from arbitrary text.
//
// Host side code under test (host/program/device_file.cpp through the device profile's property
// table). A text is either refused with one line naming the file, or read into a profile that
// goes together and whose written file (velkar devices show's) reads back to the same profile.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/program/device_file.h"

namespace {

std::string Values(const host::DeviceProfile& d) {
    return host::WriteProperties(d, host::DeviceProperties());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // A base is any profile: here the default one.
    host::DeviceResolver resolve = [](const std::string&, host::LoadedDevice* base, std::string*) {
        *base = host::LoadedDevice();
        return true;
    };
    host::LoadedDevice device;
    std::string error;
    if (!host::ReadDeviceText(text, "fuzzed.toml", "fuzzed", resolve, &device, &error)) {
        if (error.rfind("velkar: fuzzed.toml", 0) != 0) __builtin_trap();
        if (error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    if (!host::CheckDeviceProfile(device.profile).empty()) __builtin_trap();
    host::LoadedDevice again;
    if (!host::ReadDeviceText(host::WriteDeviceText(device), "written.toml", "fuzzed", nullptr,
                              &again, &error))
        __builtin_trap();
    if (Values(again.profile) != Values(device.profile)) __builtin_trap();
    return 0;
}
