// fuzz_bar.cpp - fuzz target: the .bar resource reader (formats/bar/) on arbitrary bytes.
//
// Shared code under test (resource_file.cpp, built into this target with the fuzzer's
// instrumentation). Every resource the directory names is read as a text and as an image; the
// sanitizers report any read outside the input or any undefined behaviour.
#include <cstddef>
#include <cstdint>

#include "formats/bar/resource_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = formats::ResourceFile::Parse(data, size);
    if (!file) return 0;
    size_t seen = 0;
    for (uint16_t id : file->ids()) {
        auto text = file->text(id);
        auto image = file->image(id);
        if (text && image) __builtin_trap();  // one id, one kind
        if (image && image->rgba.size() != size_t(image->width) * size_t(image->height) * 4)
            __builtin_trap();
        if (text && text->size() > formats::bar::kMaxTextLength) __builtin_trap();
        ++seen;
    }
    if (seen != file->count()) __builtin_trap();
    return 0;
}
