// hostile_files.cpp - test side: building the hostile versions of a data file.
#include "hostile_files.h"

#include <algorithm>

namespace velkar::robust {

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The first vector comes in by value, so the caller's copy stays as it was and a temporary header
// is extended in place.
std::vector<uint8_t> Append(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An 18-byte TGA header.
std::vector<uint8_t> TgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                               uint8_t idLength = 0, uint8_t colourMap = 0) {
    // Fields not set below, such as origin and colour map length, stay zero.
    std::vector<uint8_t> h(18, 0);
    h[0] = idLength;
    h[1] = colourMap;
    h[2] = type;
    // Sizes are stored low byte first: 64 becomes 40 00 in hex, 65535 becomes FF FF.
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = depth;
    return h;
}

// Deterministic noise (a small LCG), so every run sees the same garbage.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

// A length past the end yields the whole input, so callers need not check short files.
std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

// Where a PPM header ends: just after the third line feed not in a comment line.
size_t PpmHeaderEnd(const std::vector<uint8_t>& bytes) {
    // For "P6\n2 2\n255\n" the result is 11, the index of the first pixel byte. With fewer than
    // three counted line feeds it is the file's size.
    size_t lines = 0, i = 0;
    bool lineStart = true, comment = false;
    for (; i < bytes.size() && lines < 3; ++i) {
        // Must run before lineStart is overwritten: only a line's first byte decides whether it is
        // a comment.
        if (lineStart) comment = bytes[i] == '#';
        lineStart = bytes[i] == '\n';
        if (lineStart && !comment) ++lines;
    }
    return i;
}

}  // namespace

// The match is case-sensitive, so ".TGA" counts as Other. The length test comes first because the
// subtraction would wrap for a name shorter than the suffix.
DataFormat FormatOf(const std::string& fileName) {
    auto endsWith = [&](const char* suffix) {
        std::string s = suffix;
        return fileName.size() >= s.size() &&
               fileName.compare(fileName.size() - s.size(), s.size(), s) == 0;
    };
    if (endsWith(".tga")) return DataFormat::Tga;
    if (endsWith(".ppm")) return DataFormat::Ppm;
    return DataFormat::Other;
}

// The host test picks entries by label, so a label renamed only here silently drops out of that
// run.
std::vector<HostileFile> HostileVersions(const std::string& fileName,
                                         const std::vector<uint8_t>& original) {
    const DataFormat format = FormatOf(fileName);
    const size_t header = format == DataFormat::Tga   ? 18
                          : format == DataFormat::Ppm ? PpmHeaderEnd(original)
                                                      : std::min<size_t>(16, original.size());
    std::vector<HostileFile> out;
    out.push_back({"empty", {}});
    out.push_back({"one-byte", Cut(original, 1)});
    // A header of 0 would wrap in the subtraction, and one of 1 would only repeat "empty".
    if (header > 1) out.push_back({"header-cut", Cut(original, header - 1)});
    out.push_back({"header-only", Cut(original, header)});
    out.push_back({"half", Cut(original, original.size() / 2)});
    if (!original.empty()) out.push_back({"last-byte-missing", Cut(original, original.size() - 1)});
    // Garbage where the header was, the rest as it is.
    {
        std::vector<uint8_t> bytes = original;
        // At least 32 bytes are overwritten, so in a TGA file the noise also covers 14 bytes after
        // the header.
        auto noise = Noise(std::max<size_t>(header, 32), 0x5EED0001u);
        std::copy(noise.begin(),
                  noise.begin() + static_cast<std::ptrdiff_t>(std::min(noise.size(), bytes.size())),
                  bytes.begin());
        // A 10-byte original becomes 32 bytes of noise rather than a truncated piece of it.
        if (bytes.size() < noise.size()) bytes = noise;
        out.push_back({"garbage-header", bytes});
    }
    out.push_back({"noise", Noise(4096, 0x5EED0002u)});

    // Both small pictures are complete, 2 x 2 pixels of 3 bytes, so only the format is wrong for
    // the file's name.
    const std::vector<uint8_t> smallPpm =
        Append(Bytes("P6\n2 2\n255\n"), std::vector<uint8_t>(12, 7));
    const std::vector<uint8_t> smallTga =
        Append(TgaHeader(2, 2, 2, 24), std::vector<uint8_t>(12, 7));
    const std::vector<uint8_t> someBytes(64, 0x5A);
    switch (format) {
    case DataFormat::Tga:
        out.push_back({"wrong-format-ppm", smallPpm});
        // At 4 bytes a pixel this declares 17,179,344,900 bytes, more than 32 bits hold, with 64
        // present.
        out.push_back({"tga-65535x65535", Append(TgaHeader(2, 65535, 65535, 32), someBytes)});
        out.push_back({"tga-rle-65535x65535", Append(TgaHeader(10, 65535, 65535, 24), someBytes)});
        out.push_back({"tga-zero-size", Append(TgaHeader(2, 0, 0, 24), someBytes)});
        out.push_back({"tga-colour-mapped", Append(TgaHeader(2, 2, 2, 24, 0, 1), someBytes)});
        out.push_back({"tga-16-bit", Append(TgaHeader(2, 2, 2, 16), someBytes)});
        // The declared image ID of 255 bytes is longer than the 64 that follow the header.
        out.push_back({"tga-image-id-past-end", Append(TgaHeader(2, 2, 2, 24, 255), someBytes)});
        // Run packets of 128 pixels each reaching far past a 2 x 2 image.
        out.push_back({"tga-rle-overrun",
                       Append(TgaHeader(10, 2, 2, 32), {0xFF, 1, 2, 3, 4, 0xFF, 5, 6, 7, 8})});
        out.push_back({"tga-rle-no-packets", TgaHeader(11, 64, 64, 24)});
        break;
    case DataFormat::Ppm:
        out.push_back({"wrong-format-tga", smallTga});
        out.push_back({"ppm-65535x65535", Append(Bytes("P6\n65535 65535\n255\n"), someBytes)});
        out.push_back({"ppm-negative-width", Append(Bytes("P6\n-4 4\n255\n"), someBytes)});
        out.push_back({"ppm-negative-height", Append(Bytes("P6\n4 -4\n255\n"), someBytes)});
        out.push_back({"ppm-zero-size", Append(Bytes("P6\n0 0\n255\n"), someBytes)});
        // A reader that skips white space takes 255 as the height, then meets the letter Z (0x5A)
        // where the maximum value belongs.
        out.push_back({"ppm-one-number", Append(Bytes("P6\n64\n255\n"), someBytes)});
        // 4294967298 is 2^32 + 2, so a width cut to 32 bits becomes a plausible 2.
        out.push_back({"ppm-beyond-32-bits", Append(Bytes("P6\n4294967298 1\n255\n"), someBytes)});
        out.push_back({"ppm-no-line-feed", Bytes("P6")});
        out.push_back({"ppm-long-line", Append(Bytes("P6\n"), std::vector<uint8_t>(1000, '7'))});
        out.push_back({"ppm-only-comments", Bytes("#\n#\n#\n#\n")});
        break;
    case DataFormat::Other:
        out.push_back({"wrong-format-ppm", smallPpm});
        out.push_back({"wrong-format-tga", smallTga});
        break;
    }
    return out;
}

}  // namespace velkar::robust
