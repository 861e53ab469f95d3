// run_limits.h - host side: the sizes a command line may ask for, checked before anything runs.
//
// --heap takes a byte count with an optional K, M or G suffix (binary); --screen and --scale
// together may not ask for a window or PNG of more than kMaxScaledPixels pixels, so no
// valid-looking command line asks for gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The most pixels of a scaled screen (window or PNG): 8192 x 8192.
constexpr uint64_t kMaxScaledPixels = 8192ull * 8192ull;
// The largest heap budget --heap accepts: 64G.
constexpr uint64_t kMaxHeapBytes = 64ull << 30;

// "8M", "512K", "1G" or plain bytes, 1 to kMaxHeapBytes. False when text is none of these.
bool ParseByteSize(const std::string& text, uint64_t* bytes);
// "" or what is wrong with a screen of width x height at scale (0: unscaled).
std::string CheckScaledScreen(uint64_t width, uint64_t height, uint64_t scale);
// 268435456 -> "256M", 1536 -> "1536" (the largest suffix that divides it).
std::string FormatByteSize(uint64_t bytes);

}  // namespace host
