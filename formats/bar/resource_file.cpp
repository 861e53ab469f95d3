// resource_file.cpp - the .bar format: bounds-checked reading of .bar resource files.
#include "resource_file.h"

#include <algorithm>
#include <cstring>

namespace formats {

namespace {

// Assembles the value byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters: bytes 2C 01 give 0x012C, 300.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift; p[3] left as an int could be shifted into the sign bit.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool KnownKind(uint16_t kind) {
    return kind == static_cast<uint16_t>(ResourceKind::Text) ||
           kind == static_cast<uint16_t>(ResourceKind::Image);
}

}  // namespace

// The lead byte sets how many continuation bytes follow and the smallest value that length may
// encode; each continuation byte then adds six bits. E2 82 AC starts from 2, becomes 0x82 and ends
// as 0x20AC. Empty input gives an empty string, not a failure.
std::optional<std::u32string> DecodeUtf8(const uint8_t* data, size_t size) {
    std::u32string out;
    size_t i = 0;
    while (i < size) {
        uint8_t lead = data[i];
        size_t extra;
        char32_t cp;
        char32_t minimum;
        if (lead < 0x80) {
            extra = 0, cp = lead, minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        // i is below size here, so the subtraction cannot wrap, and a sequence cut off by the end
        // is refused before its missing bytes are read.
        if (extra > size - i - 1) return std::nullopt;
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t next = data[i + k];
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte
        // sequence must reach.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::optional<ResourceFile> ResourceFile::Parse(const uint8_t* data, size_t size,
                                                std::string* error) {
    // A null pointer with a size counts as empty input, so the call fails as shorter than the
    // header instead of reading through null.
    if (!data && size) size = 0;
    return Parse(std::vector<uint8_t>(data, data + size), error);
}

std::optional<ResourceFile> ResourceFile::Parse(std::vector<uint8_t>&& bytes, std::string* error) {
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    // Must come before the magic, version and count are read, since all three lie in these eight
    // bytes.
    if (size < bar::kHeaderSize) {
        Fail(error, "shorter than the header");
        return std::nullopt;
    }
    if (std::memcmp(data, bar::kMagic, sizeof bar::kMagic) != 0) {
        Fail(error, "not a .bar file (bad magic)");
        return std::nullopt;
    }
    uint16_t version = ReadU16(data + 4);
    if (version != bar::kVersion) {
        Fail(error, "unsupported version " + std::to_string(version));
        return std::nullopt;
    }
    size_t count = ReadU16(data + 6);
    // count is at most 65535, so the directory's size cannot overflow.
    size_t directoryEnd = bar::kHeaderSize + count * bar::kEntrySize;
    // Once this passes, the loop below can read every entry unchecked. Two entries end the
    // directory at 8 + 2 * 12 = 32; in a 40-byte file, data at offset 32 may then be at most 8
    // bytes long.
    if (directoryEnd > size) {
        Fail(error, "directory of " + std::to_string(count) + " entries runs past the end");
        return std::nullopt;
    }

    ResourceFile file;
    file.entries_.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        const uint8_t* e = data + bar::kHeaderSize + n * bar::kEntrySize;
        uint16_t id = ReadU16(e);
        uint16_t kind = ReadU16(e + 2);
        uint64_t offset = ReadU32(e + 4);
        uint64_t length = ReadU32(e + 8);
        auto where = [&] { return "entry " + std::to_string(n) + " (id " + std::to_string(id) + ")"; };
        if (!KnownKind(kind)) {
            Fail(error, where() + ": unknown kind " + std::to_string(kind));
            return std::nullopt;
        }
        // 64-bit sums: offset + length cannot wrap.
        if (offset < directoryEnd || offset + length > size) {
            Fail(error, where() + ": data outside the file");
            return std::nullopt;
        }
        file.entries_.push_back(
            Entry{id, kind, static_cast<uint32_t>(offset), static_cast<uint32_t>(length)});
    }
    // Each id once: a sorted copy of the ids, then neighbours compared.
    std::vector<std::pair<uint16_t, size_t>> sorted;
    sorted.reserve(count);
    for (size_t n = 0; n < count; ++n) sorted.emplace_back(file.entries_[n].id, n);
    // Pairs order by id, then by position, so the error names the later duplicate: ids 7, 3, 7
    // sort to (3,0-based 1), (7,0), (7,2) and entry 2 is reported.
    std::sort(sorted.begin(), sorted.end());
    for (size_t k = 1; k < sorted.size(); ++k) {
        if (sorted[k].first == sorted[k - 1].first) {
            Fail(error, "entry " + std::to_string(sorted[k].second) + " (id " +
                            std::to_string(sorted[k].first) + "): id used twice");
            return std::nullopt;
        }
    }
    // Entries hold offsets, not pointers, so they stay valid when the bytes change owner.
    file.data_ = std::move(bytes);
    return file;
}

// Parse has refused duplicate ids, so the first match settles the answer, even when its kind is
// wrong. The pointer refers into entries_.
const ResourceFile::Entry* ResourceFile::find(uint16_t id, ResourceKind kind) const {
    for (const Entry& e : entries_)
        if (e.id == id) return e.kind == static_cast<uint16_t>(kind) ? &e : nullptr;
    return nullptr;
}

std::vector<uint16_t> ResourceFile::ids() const {
    std::vector<uint16_t> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.id);
    return out;
}

std::optional<std::u32string> ResourceFile::text(uint16_t id) const {
    const Entry* e = find(id, ResourceKind::Text);
    if (!e) return std::nullopt;
    // Needs no range check, because Parse kept offset + length within data_.
    std::optional<std::u32string> decoded = DecodeUtf8(data_.data() + e->offset, e->length);
    // The limit counts code points, so up to 4096 bytes of four-byte sequences can pass.
    if (!decoded || decoded->size() > bar::kMaxTextLength) return std::nullopt;
    return decoded;
}

std::optional<ResourceImage> ResourceFile::image(uint16_t id) const {
    const Entry* e = find(id, ResourceKind::Image);
    // The length test must precede the two reads below, which take four bytes.
    if (!e || e->length < bar::kImageHeaderSize) return std::nullopt;
    const uint8_t* bytes = data_.data() + e->offset;
    uint16_t width = ReadU16(bytes);
    uint16_t height = ReadU16(bytes + 2);
    if (width == 0 || height == 0 || width > bar::kMaxImageSide || height > bar::kMaxImageSide)
        return std::nullopt;
    // With both sides capped at 512 this is at most 1,048,576 bytes.
    size_t pixels = static_cast<size_t>(width) * height * 4;
    // Exact match, so the copy below yields precisely the pixels: a 2 x 3 image needs a length of
    // 4 + 24 = 28.
    if (e->length != bar::kImageHeaderSize + pixels) return std::nullopt;
    ResourceImage image;
    image.width = width;
    image.height = height;
    image.rgba.assign(bytes + bar::kImageHeaderSize, bytes + e->length);
    return image;
}

}  // namespace formats
