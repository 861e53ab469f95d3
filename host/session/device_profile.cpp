// device_profile.cpp - host side: the device profile's property table, its keypad and its
// checks.
#include "host/session/device_profile.h"

#include <algorithm>
#include <set>

#include "frame/platform.h"
#include "host/session/keys.h"

namespace host {

namespace {

// Builds the table through which a handset's settings are named, read and written, and checks the
// values that depend on each other. The rows come from two .def files expanded by macros, with the
// GL rows nested inside the device's own. KeyGrid turns a keypad into words and back, applying the
// two limits below only when it reads. CheckDeviceProfile reports the first mismatch it meets, and
// FitDeviceProfile adjusts the same GL fields so that the check then passes.
constexpr size_t kMostKeysARow = 8;
constexpr size_t kMostRows = 12;

PropertyTable<GlLimits> GlLimitProperties() {
    return {
#define VELKAR_GL_LIMIT(kind, member, name, initial, allowed, description) \
    MakeProperty<property::kind>(name, &GlLimits::member, allowed, description),
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
    };
}

// Each .def row becomes one table entry. The initial column is ignored here, because the header
// expands the same rows into members that start with that value.
PropertyTable<DeviceProfile> MakeDeviceProperties() {
    PropertyTable<DeviceProfile> table = {
#define VELKAR_DEVICE_PROPERTY(kind, member, name, initial, allowed, description) \
    MakeProperty<property::kind>(name, &DeviceProfile::member, allowed, description),
#include "host/session/device_properties.def"
#undef VELKAR_DEVICE_PROPERTY
    };
    AddNested(table, "gl", &DeviceProfile::gl, GlLimitProperties());
    return table;
}

std::string Pair(int a, int b) { return std::to_string(a) + "x" + std::to_string(b); }

}  // namespace

// The 0 is a gap that keeps KeyDown in the middle column, under KeySelect.
KeyRows DefaultKeypad() {
    return {
        {kKeySoft1, KeyUp, kKeySoft2},
        {KeyLeft, KeySelect, KeyRight},
        {0, KeyDown, KeyClr},
        {Key1, Key2, Key3},
        {Key4, Key5, Key6},
        {Key7, Key8, Key9},
        {KeyStar, Key0, KeyPound},
    };
}

namespace property {

// A gap is written as "-", so the rows {Key1, 0} and {Key2} come out as "1 - / 2".
std::string KeyGrid::Write(const Type& value) {
    if (value.empty()) return "none";
    std::string text;
    for (const std::vector<uint16_t>& row : value) {
        if (!text.empty()) text += " /";
        // The slash is added without a space after it; the next key brings its own, and only the
        // very first word goes without.
        for (uint16_t key : row) text += (text.empty() ? "" : " ") + (key ? KeyName(key) : "-");
    }
    return text;
}

// Stores into *value only on success, so a refused text leaves the caller's keypad as it was.
bool KeyGrid::Read(const std::string& text, Type* value) {
    std::vector<std::string> words;
    if (!SplitWords(text, &words) || words.empty()) return false;
    Type rows;
    if (words.size() == 1 && words[0] == "none") {
        *value = rows;
        return true;
    }
    // Holds real keys of all rows, not gaps: it refuses a key used twice anywhere and, at the end,
    // a grid made only of gaps.
    std::set<uint16_t> seen;
    rows.emplace_back();
    for (const std::string& word : words) {
        if (word == "/") {
            if (rows.back().empty()) return false;  // an empty row
            rows.emplace_back();
            continue;
        }
        uint16_t key = 0;
        if (word != "-") {
            std::optional<uint16_t> code = ParseKey(word);
            // A code of 0 is refused as well, since a stored 0 means a gap.
            if (!code || !*code || !seen.insert(*code).second) return false;
            key = *code;
        }
        rows.back().push_back(key);
        // Tested after the push, so the eighth key or gap passes and the ninth fails.
        if (rows.back().size() > kMostKeysARow) return false;
    }
    // A trailing "/" leaves an empty last row, which the loop has not tested yet.
    if (rows.back().empty() || rows.size() > kMostRows || seen.empty()) return false;
    *value = std::move(rows);
    return true;
}

}  // namespace property

bool DeviceProfile::hasKey(uint16_t code) const {
    if (!KeyHasName(code)) return true;
    for (const std::vector<uint16_t>& row : keypad)
        for (uint16_t key : row)
            if (key == code) return true;
    return false;
}

std::string DeviceProfile::screenText() const {
    return Pair(screenWidth(), screenHeight()) + "x" + std::to_string(depth);
}

// Built on the first call and shared afterwards, so the reference stays valid for later callers.
const PropertyTable<DeviceProfile>& DeviceProperties() {
    static const PropertyTable<DeviceProfile> table = MakeDeviceProperties();
    return table;
}

std::string CheckDeviceProfile(const DeviceProfile& d) {
    std::array<int, 3> colour = ScreenColourBits(d.depth);
    if (d.gl.redBits != colour[0] || d.gl.greenBits != colour[1] || d.gl.blueBits != colour[2])
        return "gl.red_bits, gl.green_bits and gl.blue_bits are " + std::to_string(d.gl.redBits) +
               ", " + std::to_string(d.gl.greenBits) + " and " + std::to_string(d.gl.blueBits) +
               ", but a " + std::to_string(d.depth) + "-bit screen has " +
               std::to_string(colour[0]) + ", " + std::to_string(colour[1]) + " and " +
               std::to_string(colour[2]);
    int depthBuffer = ScreenDepthBufferBits(d.depth);
    // Only a deeper buffer than the screen gets is a mismatch; a shallower one passes.
    if (d.gl.depthBits > depthBuffer)
        return "gl.depth_bits is " + std::to_string(d.gl.depthBits) + ", but a " +
               std::to_string(d.depth) + "-bit screen gets a " + std::to_string(depthBuffer) +
               "-bit depth buffer";
    // The turned size counts: a 176x220 handset held landscape needs at least 220x176.
    if (d.gl.maxViewportDims[0] < d.screenWidth() || d.gl.maxViewportDims[1] < d.screenHeight())
        return "gl.max_viewport_dims " + Pair(d.gl.maxViewportDims[0], d.gl.maxViewportDims[1]) +
               " does not cover the screen, " + Pair(d.screenWidth(), d.screenHeight());
    return "";
}

// Colour bits are overwritten, but the depth buffer is only ever lowered and the viewport only
// raised. Turning a 176x220 handset to landscape with a 176x220 viewport therefore gives 220x220.
void FitDeviceProfile(DeviceProfile* d) {
    std::array<int, 3> colour = ScreenColourBits(d->depth);
    d->gl.redBits = colour[0];
    d->gl.greenBits = colour[1];
    d->gl.blueBits = colour[2];
    d->gl.depthBits = std::min(d->gl.depthBits, ScreenDepthBufferBits(d->depth));
    d->gl.maxViewportDims[0] = std::max(d->gl.maxViewportDims[0], d->screenWidth());
    d->gl.maxViewportDims[1] = std::max(d->gl.maxViewportDims[1], d->screenHeight());
}

std::string DescribeDevice(const DeviceProfile& d) {
    return d.name + " (" + d.title + ", " + d.screenText() + ")";
}

}  // namespace host
