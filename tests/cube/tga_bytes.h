// tga_bytes.h - test side: TGA files built byte by byte for the reader's tests.
//
// A test states the header fields it cares about and appends the payload exactly as a file
// would carry it (B, G, R order, packets), so each fixture shows the case it exercises.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velkar::test {

using Bytes = std::vector<uint8_t>;

// Header fields, set by chained calls: TgaHeader().type(10).width(4).depth(32).
struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t columns = 1;
    uint16_t rows = 1;
    uint8_t pixelDepth = 24;
    uint8_t descriptorByte = 0;

    TgaHeader& id(int n) { return set(idLength, n); }
    TgaHeader& map(int n) { return set(colourMapType, n); }
    TgaHeader& type(int n) { return set(imageType, n); }
    TgaHeader& width(int n) { return set(columns, n); }
    TgaHeader& height(int n) { return set(rows, n); }
    TgaHeader& depth(int n) { return set(pixelDepth, n); }
    TgaHeader& descriptor(int n) { return set(descriptorByte, n); }

  private:
    template <typename T>
    TgaHeader& set(T& field, int n) {
        field = static_cast<T>(n);
        return *this;
    }
};

inline Bytes TgaFile(const TgaHeader& h, const Bytes& payload = {}) {
    Bytes b = {h.idLength, h.colourMapType, h.imageType, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.push_back(static_cast<uint8_t>(h.columns & 0xFF));
    b.push_back(static_cast<uint8_t>(h.columns >> 8));
    b.push_back(static_cast<uint8_t>(h.rows & 0xFF));
    b.push_back(static_cast<uint8_t>(h.rows >> 8));
    b.push_back(h.pixelDepth);
    b.push_back(h.descriptorByte);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Repeat(const Bytes& pattern, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// The whole file, or empty when it cannot be read.
inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velkar::test
