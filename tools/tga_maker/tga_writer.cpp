// tga_writer.cpp - build-time tool (outside the plug-in boundary): the TGA encoder.
#include "tga_writer.h"

#include <cstring>

namespace tga_maker {

namespace {

void Put16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// One stored pixel: B, G, R (, A).
void PutPixel(std::vector<uint8_t>& out, const uint8_t* rgba, int bytes) {
    out.push_back(rgba[2]);
    out.push_back(rgba[1]);
    out.push_back(rgba[0]);
    if (bytes == 4) out.push_back(rgba[3]);
}

bool SamePixel(const uint8_t* a, const uint8_t* b, int bytes) {
    return std::memcmp(a, b, static_cast<size_t>(bytes)) == 0;
}

// A row as packets: runs of two or more equal pixels become run packets, everything else raw
// packets, each of 1 to 128 pixels.
void EncodeRow(std::vector<uint8_t>& out, const uint8_t* row, int width, int bytes) {
    auto px = [&](int x) { return row + static_cast<size_t>(x) * 4; };
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 128 && SamePixel(px(x), px(x + run), bytes)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            PutPixel(out, px(x), bytes);
            x += run;
            continue;
        }
        // Raw: up to the next pair of equal pixels.
        int count = 1;
        while (x + count < width && count < 128 &&
               !(x + count + 1 < width && SamePixel(px(x + count), px(x + count + 1), bytes)))
            ++count;
        out.push_back(static_cast<uint8_t>(count - 1));
        for (int i = 0; i < count; ++i) PutPixel(out, px(x + i), bytes);
        x += count;
    }
}

}  // namespace

std::vector<uint8_t> EncodeTga(const Canvas& canvas, const TgaOptions& options) {
    const int bytes = options.depth == 32 ? 4 : 3;
    std::vector<uint8_t> out;
    out.push_back(0);                     // no image ID
    out.push_back(0);                     // no colour map
    out.push_back(options.rle ? 10 : 2);  // true colour, run-length or not
    out.insert(out.end(), 5, 0);          // colour-map fields: none
    Put16(out, 0);                        // x origin
    Put16(out, 0);                        // y origin
    Put16(out, canvas.width());
    Put16(out, canvas.height());
    out.push_back(static_cast<uint8_t>(bytes * 8));
    out.push_back(bytes == 4 ? 0x08 : 0x00);  // bottom-left origin; 8 alpha bits at 32
    for (int y = canvas.height() - 1; y >= 0; --y) {
        const uint8_t* row = canvas.at(0, y);
        if (options.rle) {
            EncodeRow(out, row, canvas.width(), bytes);
        } else {
            for (int x = 0; x < canvas.width(); ++x) PutPixel(out, row + x * 4, bytes);
        }
    }
    return out;
}

}  // namespace tga_maker
