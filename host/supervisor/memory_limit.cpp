// memory_limit.cpp - host side, velkar: the applet process's memory limit from its screen.
#include "host/supervisor/memory_limit.h"

namespace host {

namespace {

constexpr uint64_t kMB = 1ull << 20;
// Measured needs with a margin of a half or more: 21 MB base, 10 and 16 bytes a pixel.
constexpr uint64_t kBase = 32 * kMB;
constexpr uint64_t kPerPixel16 = 20, kPerPixel32 = 28;
constexpr uint64_t kPerThread = 1 * kMB;
// Textures and GL objects an applet keeps in Mesa (no heap budget counts them).
constexpr uint64_t kTextureRoom = 128 * kMB;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

uint64_t MesaPrivateNeed(int width, int height, int depth, int threads) {
    uint64_t pixels = static_cast<uint64_t>(width > 0 ? width : 0) *
                      static_cast<uint64_t>(height > 0 ? height : 0);
    return kBase + pixels * (depth == 32 ? kPerPixel32 : kPerPixel16) +
           static_cast<uint64_t>(threads > 0 ? threads : 0) * kPerThread + kTextureRoom;
}

uint64_t AppletMemoryLimit(uint64_t heapBudget, int width, int height, int depth, int threads) {
    uint64_t limit = heapBudget + MesaPrivateNeed(width, height, depth, threads);
    // AddressSanitizer's shadow is an eighth of what is touched, its quarantine 256 MB.
    if (kSanitized) limit = limit * 3 + 1024 * kMB;
    return limit;
}

}  // namespace host
