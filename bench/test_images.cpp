// test_images.cpp - host side (benchmarks): the made-up pictures and their TGA and PPM files.
#include "bench/test_images.h"

#include <cstdio>
#include <cstring>

namespace velkar::bench {

// Makes a repeatable test picture and packs it as TGA or PPM bytes, which WriteFile() puts on
// disk. The encoders take MakePicture()'s tightly packed rows, top row first, and need the same
// width and height it was given. EncodeTga() handles 3 or 4 channels, while EncodePpm() copies the
// samples as they are and so needs 3. Noisy and flat tiles are mixed, so run-length coding meets
// both raw stretches and runs.
std::vector<uint8_t> MakePicture(int width, int height, int channels) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * static_cast<size_t>(height) *
                           static_cast<size_t>(channels));
    uint32_t seed = 0x9E3779B9u;
    auto next = [&seed] {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The top
        // byte is used because the low bits of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    constexpr int kTile = 16;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int tile = x / kTile + (y / kTile) * 7;
            uint8_t* px =
                &p[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                   static_cast<size_t>(channels)];
            // Tiles whose index divides by 3 get noise, the others one colour cut to 8 bits. At x
            // = 40, y = 0 the tile is 2, giving 74, 132, 190; tile 4 has 380 in its third channel,
            // stored as 124.
            for (int c = 0; c < channels; ++c)
                px[c] = tile % 3 == 0 ? next() : static_cast<uint8_t>(tile * (37 + 29 * c));
        }
    }
    return p;
}

std::vector<uint8_t> EncodeTga(const std::vector<uint8_t>& picture, int width, int height,
                               int channels, bool runLength) {
    std::vector<uint8_t> out(18, 0);
    out[2] = runLength ? 10 : 2;
    // Sizes are 16-bit, low byte first: 320 is stored as 0x40, 0x01. Larger values than 65535 do
    // not fit.
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(channels * 8);
    out[17] = static_cast<uint8_t>(0x20 | (channels == 4 ? 8 : 0));  // top-down; alpha bits
    size_t n = static_cast<size_t>(channels);
    auto pixel = [&](int x, int y) {
        return &picture[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                         static_cast<size_t>(x)) *
                        n];
    };
    auto put = [&](const uint8_t* px) {  // R, G, B (, A) -> B, G, R (, A)
        out.push_back(px[2]);
        out.push_back(px[1]);
        out.push_back(px[0]);
        if (n == 4) out.push_back(px[3]);
    };
    for (int y = 0; y < height; ++y) {
        if (!runLength) {
            for (int x = 0; x < width; ++x) put(pixel(x, y));
            continue;
        }
        int x = 0;
        while (x < width) {
            // A run of at least two equal pixels becomes a run packet, anything else raw.
            int run = 1;
            while (x + run < width && run < 128 &&
                   std::memcmp(pixel(x, y), pixel(x + run, y), n) == 0)
                ++run;
            if (run >= 2) {
                // The low seven bits hold the length less one, hence the limit of 128: a run of 5
                // gives 0x84.
                out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                put(pixel(x, y));
                x += run;
                continue;
            }
            // Stops before a pixel that equals its successor, leaving the pair to a run packet.
            // For A B C C C this writes raw A B, then a run of 3. The row's last pixel has no
            // successor and is taken.
            int raw = 1;
            while (x + raw < width && raw < 128 &&
                   (x + raw + 1 >= width ||
                    std::memcmp(pixel(x + raw, y), pixel(x + raw + 1, y), n) != 0))
                ++raw;
            out.push_back(static_cast<uint8_t>(raw - 1));
            for (int i = 0; i < raw; ++i) put(pixel(x + i, y));
            x += raw;
        }
    }
    return out;
}

std::vector<uint8_t> EncodePpm(const std::vector<uint8_t>& picture, int width, int height) {
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result matters because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace velkar::bench
