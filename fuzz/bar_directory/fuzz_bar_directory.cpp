// fuzz_bar_directory.cpp - fuzz target: the .bar reader on files with directories of up to
// 65535 entries, made from a short input.
//
// Host side code under test (formats/bar/resource_file.cpp). Random bytes rarely grow into a
// directory of tens of thousands of consistent entries, so the input is a recipe: the entry
// count, how ids, kinds, offsets and lengths follow from the entry's index (odd multipliers give
// distinct ids, even ones repeat them; offsets may overlap or share data), then the data. The
// parse must stay one copy of the file and linear; the sanitizers and the checks below report
// anything wrong.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/bar/resource_file.h"

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
    if (size < 12) return 0;
    uint32_t count = 65535u - (static_cast<uint32_t>(in[0]) << 4);
    uint32_t idMul = in[1], idAdd = in[2];
    uint32_t kindShift = in[3] & 15, step = in[4] | (in[5] << 8);
    uint32_t length = in[6] | (in[7] << 8), lengthMul = in[8];
    int32_t skew = static_cast<int8_t>(in[9]);  // moves offsets before the data or past the end
    const uint8_t* data = in + 12;
    size_t dataSize = size - 12;

    size_t directoryEnd = formats::bar::kHeaderSize + count * formats::bar::kEntrySize;
    std::vector<uint8_t> file(directoryEnd + dataSize);
    file[0] = 'V', file[1] = 'B', file[2] = 'A', file[3] = 'R';
    Put16(file, 4, in[10] == 0xFF ? 2 : 1);
    Put16(file, 6, count);
    for (uint32_t n = 0; n < count; ++n) {
        size_t e = formats::bar::kHeaderSize + n * formats::bar::kEntrySize;
        Put16(file, e, (n * idMul + idAdd) & 0xFFFF);
        Put16(file, e + 2, 1 + ((n >> kindShift) & 1));
        uint64_t offset = directoryEnd + (dataSize ? (uint64_t{n} * step) % dataSize : 0);
        Put32(file, e + 4, static_cast<uint32_t>(offset + skew));
        Put32(file, e + 8, length + (n * lengthMul) % 64);
    }
    for (size_t i = 0; i < dataSize; ++i) file[directoryEnd + i] = data[i];

    auto parsed = formats::ResourceFile::Parse(std::move(file));
    if (!parsed) return 0;
    if (parsed->count() != count) __builtin_trap();
    // Look a few resources up, at both ends of the directory.
    std::vector<uint16_t> ids = parsed->ids();
    for (size_t k : {size_t{0}, ids.size() / 2, ids.size() - 1}) {
        if (k >= ids.size()) continue;
        auto text = parsed->text(ids[k]);
        auto image = parsed->image(ids[k]);
        if (text && image) __builtin_trap();
        if (image && image->rgba.size() != size_t(image->width) * size_t(image->height) * 4)
            __builtin_trap();
    }
    return 0;
}
