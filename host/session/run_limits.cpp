// run_limits.cpp - host side: parsing --heap sizes and checking a scaled screen's pixel count.
#include "host/session/run_limits.h"

#include <cctype>

namespace host {

bool ParseByteSize(const std::string& text, uint64_t* bytes) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // At most 12 digits, so stoull can neither overflow nor throw.
    if (digits == 0 || digits > 12) return false;
    uint64_t value = std::stoull(text.substr(0, digits));
    std::string suffix = text.substr(digits);
    int shift = 0;
    if (suffix == "K" || suffix == "k") {
        shift = 10;
    } else if (suffix == "M" || suffix == "m") {
        shift = 20;
    } else if (suffix == "G" || suffix == "g") {
        shift = 30;
    } else if (!suffix.empty()) {
        return false;
    }
    // The limit is shifted down rather than the value up, so the test itself cannot overflow.
    // "256M" is 256 << 20, or 268435456; zero is refused.
    if (value == 0 || value > (kMaxHeapBytes >> shift)) return false;
    *bytes = value << shift;
    return true;
}

// Returns an empty string when the size fits. Scale 0 counts as 1, and the bound is on the
// product, not on each side: 1024x768 at scale 2 is 3145728 pixels.
std::string CheckScaledScreen(uint64_t width, uint64_t height, uint64_t scale) {
    uint64_t k = scale ? scale : 1;
    uint64_t pixels = width * k * height * k;  // each at most 4096 x 16: no overflow
    if (pixels <= kMaxScaledPixels) return "";
    return "--screen " + std::to_string(width) + "x" + std::to_string(height) + " at --scale " +
           std::to_string(k) + " makes " + std::to_string(width * k) + "x" +
           std::to_string(height * k) + " pixels, more than the 8192x8192 a window or PNG may have";
}

std::string FormatByteSize(uint64_t bytes) {
    static const char* const kSuffixes[] = {"G", "M", "K"};
    static const int kShifts[] = {30, 20, 10};
    for (int i = 0; i < 3; ++i) {
        uint64_t unit = 1ull << kShifts[i];
        // Largest unit first, and only exact multiples: 1610612736 is no whole number of G and
        // becomes "1536M". The bytes >= unit test keeps 0 from becoming "0G".
        if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + kSuffixes[i];
    }
    return std::to_string(bytes);
}

}  // namespace host
