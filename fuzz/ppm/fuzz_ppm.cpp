// fuzz_ppm.cpp - libFuzzer target on the skybox's PPM reader (module side code, driven on the
// tests' in-memory platform from tests/support: one file holding the input, a helper table
// that tags every block).
//
// Beyond the sanitizers it checks what the reader promises: one helper block of exactly width x
// height x 3 bytes (all of it touched here), positive sizes whose product fits in 32 bits,
// out-parameters untouched on failure, and every file and file manager given back.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fake_platform.h"
#include "frame/helpers.h"
#include "skybox/ppm_image.h"

const HelperFuncs* moduleHelpers = nullptr;

namespace {

// Like a handset's heap, this one has a limit: past it the reader gets null and must say so.
constexpr uint32_t kHeapLimit = 16u << 20;

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkar::test::FakePlatform platform;
    platform.journal().keepCalls(false);
    platform.limitAllocations(kHeapLimit);
    platform.addFile("face.ppm", std::vector<uint8_t>(data, data + size));
    // A first byte with its top and bottom bits set makes the allocation fail, so that the
    // failure path is fuzzed even for small sizes.
    if (size > 0 && (data[0] & 0x80) != 0 && (data[0] & 1) != 0) platform.failAllocation(1);
    moduleHelpers = platform.helpers();

    int32_t width = -7, height = -7;
    unsigned char* pixels = ppm_image_load(platform.shell(), "face.ppm", &width, &height);
    Check(platform.liveObjects("File") == 0 && platform.liveObjects("FileMgr") == 0);
    if (!pixels) {
        Check(width == -7 && height == -7);
    } else {
        Check(width > 0 && height > 0);
        Check(static_cast<int64_t>(width) * height * 3 <= INT32_MAX);
        Check(platform.heldBlocks().size() == 1);  // one pixel buffer per load
        Check(platform.blockSize(pixels) == static_cast<int64_t>(width) * 3 * height);
        // Every byte of the buffer is there to be handed to GL.
        unsigned sum = 0;
        for (int64_t i = 0; i < static_cast<int64_t>(width) * 3 * height; ++i) sum += pixels[i];
        (void)sum;
        Helper_Free(pixels);
    }
    Check(platform.problems().empty());
    moduleHelpers = nullptr;
    return 0;
}
