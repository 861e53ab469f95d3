// resource_file.h - the .bar resource format: its layout constants and its reader.
//
// A .bar file holds numbered resources of two kinds, texts and images (layout in
// docs/bar_format.md). The host's menu control reads them, the bar compiler writes them. The
// reader checks every field against the bytes it was given and never reads outside them; a
// malformed directory rejects the whole file, a malformed resource is just missing. It keeps
// one copy of the file and indexes into it (entries may share data), and its checks take time
// linear in the directory (but for the sort of its ids). It depends on nothing of the host or
// the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace formats {

// Layout constants, shared with the bar compiler that writes the files.
namespace bar {
constexpr uint8_t kMagic[4] = {'V', 'B', 'A', 'R'};
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 8;       // magic, version, entry count
constexpr size_t kEntrySize = 12;       // id, kind, offset, length
constexpr size_t kImageHeaderSize = 4;  // width, height
constexpr uint16_t kMaxImageSide = 512;
constexpr size_t kMaxTextLength = 1024;  // code points
}  // namespace bar

enum class ResourceKind : uint16_t { Text = 1, Image = 2 };

// An image resource: rows top-down, 4 bytes per pixel in the order red, green, blue, alpha.
struct ResourceImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class ResourceFile {
  public:
    // The directory of a .bar file, or nothing (with the reason in *error when given) when the
    // header or any directory entry does not fit the bytes.
    static std::optional<ResourceFile> Parse(const uint8_t* data, size_t size,
                                             std::string* error = nullptr);
    static std::optional<ResourceFile> Parse(const std::vector<uint8_t>& bytes,
                                             std::string* error = nullptr) {
        return Parse(bytes.data(), bytes.size(), error);
    }
    // The same, keeping bytes itself as the one copy.
    static std::optional<ResourceFile> Parse(std::vector<uint8_t>&& bytes,
                                             std::string* error = nullptr);

    // Text resource id as Unicode code points; nothing when it is absent, of another kind, not
    // valid UTF-8 or longer than bar::kMaxTextLength.
    std::optional<std::u32string> text(uint16_t id) const;
    // Image resource id; nothing when it is absent, of another kind or its size does not match.
    std::optional<ResourceImage> image(uint16_t id) const;

    size_t count() const { return entries_.size(); }
    // The ids of the directory, in file order.
    std::vector<uint16_t> ids() const;

  private:
    struct Entry {
        uint16_t id;
        uint16_t kind;
        uint32_t offset;  // into data_
        uint32_t length;
    };
    const Entry* find(uint16_t id, ResourceKind kind) const;
    std::vector<uint8_t> data_;
    std::vector<Entry> entries_;
};

// Decode UTF-8; nothing on any malformed, overlong, surrogate or out-of-range sequence.
std::optional<std::u32string> DecodeUtf8(const uint8_t* data, size_t size);

}  // namespace formats
