// fuzz_tga.cpp - fuzz target (module code under test): tga_image::load on arbitrary bytes.
//
// The input is the one file of the tests' in-memory platform (tests/support), reached through
// the same platform operations the module uses; its allocator refuses blocks over 16 MB, as a
// handset's would. After a load every in-place operation and conversion runs on the image, so
// that each of them meets whatever depth and size the header claimed; at the end nothing may be
// held or freed wrongly.
#include <cstdlib>
#include <vector>

#include "cube/tga_image.h"
#include "fake_platform.h"
#include "frame/helpers.h"

const HelperFuncs* moduleHelpers = nullptr;

namespace {

constexpr uint32_t kAllocationLimit = 16u << 20;

void Exercise(tga_image& image, const uint8_t* data) {
    const uint8_t key[3] = {data[0], data[1], data[2]};  // a load needs at least 18 bytes
    image.set_alpha(key, 0x80);
    image.swap_red_blue();
    image.flip_vertical();
    delete[] image.to_rgb565();
    delete[] image.to_alpha();
    delete[] image.to_luminance();
    delete[] image.to_rgba4444();  // widens a 24-bit image
    delete[] image.to_rgba5551();
    delete[] image.to_luminance_alpha();
    image.set_alpha(nullptr, 0xFF);
    image.flip_vertical();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkar::test::FakePlatform platform;
    platform.journal().keepCalls(false);
    platform.limitAllocations(kAllocationLimit);
    platform.addFile("fuzz.tga", std::vector<uint8_t>(data, data + size));
    moduleHelpers = platform.helpers();
    {
        tga_image image(platform.shell());
        if (image.load("fuzz.tga")) Exercise(image, data);
    }
    if (!platform.problems().empty()) std::abort();  // a file, manager or block left, or misused
    moduleHelpers = nullptr;
    return 0;
}
