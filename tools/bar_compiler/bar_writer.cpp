// bar_writer.cpp - build-time tool: the .bar layout, written little-endian.
#include "bar_writer.h"

#include <limits>
#include <set>

namespace barc {

namespace {

// Lays the resources out as one block of bytes: a header, a directory with one fixed-size entry
// per resource, then the data back to back in the same order. WriteBar checks the count and the
// ids first, reserves header and directory as zeros, then fills each entry in place while
// appending its data. The Put helpers overwrite existing bytes and do not grow the vector, so that
// space has to be there before they run.
void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

std::optional<std::vector<uint8_t>> WriteBar(const std::vector<BarResource>& resources,
                                             std::string* error) {
    // The header keeps the count in 16 bits, so a larger one would be cut off by the cast below.
    if (resources.size() > std::numeric_limits<uint16_t>::max()) {
        if (error) *error = "more than 65535 resources";
        return std::nullopt;
    }
    std::set<uint16_t> ids;
    for (const BarResource& r : resources) {
        if (!ids.insert(r.id).second) {
            if (error) *error = "resource id " + std::to_string(r.id) + " used twice";
            return std::nullopt;
        }
    }
    size_t directoryEnd = formats::bar::kHeaderSize + resources.size() * formats::bar::kEntrySize;
    std::vector<uint8_t> out(directoryEnd, 0);
    for (size_t k = 0; k < sizeof formats::bar::kMagic; ++k) out[k] = formats::bar::kMagic[k];
    PutU16(out, 4, formats::bar::kVersion);
    PutU16(out, 6, static_cast<uint16_t>(resources.size()));
    for (size_t n = 0; n < resources.size(); ++n) {
        const BarResource& r = resources[n];
        // Keeps both the offset and the end of this data within 32 bits, before either is cast.
        if (out.size() + r.bytes.size() > std::numeric_limits<uint32_t>::max()) {
            if (error) *error = "resources too large for a .bar file";
            return std::nullopt;
        }
        size_t entry = formats::bar::kHeaderSize + n * formats::bar::kEntrySize;
        PutU16(out, entry, r.id);
        PutU16(out, entry + 2, static_cast<uint16_t>(r.kind));
        // The data will start where the output ends now, so the offset has to be taken before the
        // insert. With data of 5 and 3 bytes the offsets are directoryEnd and directoryEnd + 5.
        PutU32(out, entry + 4, static_cast<uint32_t>(out.size()));
        PutU32(out, entry + 8, static_cast<uint32_t>(r.bytes.size()));
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
    return out;
}

}  // namespace barc
