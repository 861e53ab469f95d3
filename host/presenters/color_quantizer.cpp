// color_quantizer.cpp - plug-in side (velkar_capture.so): median cut over a 5-bit-per-channel
// histogram, and the nearest-colour mapping with an ordered dither.
#include "host/presenters/color_quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace host {

namespace {

struct Entry {
    uint8_t r, g, b;  // the colour, full 8 bits (the mean of what fell into its 15-bit cell)
    uint32_t count;
};

struct Box {
    size_t begin, end;  // entries[begin, end)
    uint64_t count;
    int spread;  // the largest channel range
    int channel;
};

uint8_t Channel(const Entry& e, int c) { return c == 0 ? e.r : c == 1 ? e.g : e.b; }

void Measure(const std::vector<Entry>& entries, Box& box) {
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    box.count = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min<int>(low[c], Channel(entries[i], c));
            high[c] = std::max<int>(high[c], Channel(entries[i], c));
        }
        box.count += entries[i].count;
    }
    box.spread = -1;
    for (int c = 0; c < 3; ++c) {
        // Green counts most for the eye, blue least.
        static const int kWeight[3] = {3, 4, 2};
        int spread = (high[c] - low[c]) * kWeight[c];
        if (spread > box.spread) {
            box.spread = spread;
            box.channel = c;
        }
    }
}

// The 8x8 Bayer matrix, 0..63.
constexpr std::array<uint8_t, 64> kBayer = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

}  // namespace

std::vector<PaletteColor> MedianCutPalette(const uint8_t* rgb, size_t pixels, int maxColors) {
    maxColors = std::clamp(maxColors, 1, 256);
    // Histogram on 15-bit cells, each keeping the sum of its true colours.
    struct Cell {
        uint64_t r = 0, g = 0, b = 0;
        uint32_t count = 0;
    };
    std::vector<Cell> cells(1 << 15);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb + 3 * i;
        Cell& c = cells[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
        c.r += p[0];
        c.g += p[1];
        c.b += p[2];
        ++c.count;
    }
    std::vector<Entry> entries;
    for (const Cell& c : cells)
        if (c.count)
            entries.push_back(Entry{static_cast<uint8_t>(c.r / c.count),
                                    static_cast<uint8_t>(c.g / c.count),
                                    static_cast<uint8_t>(c.b / c.count), c.count});
    if (entries.empty()) return {PaletteColor{0, 0, 0}};

    std::vector<Box> boxes;
    Box all{0, entries.size(), 0, 0, 0};
    Measure(entries, all);
    boxes.push_back(all);
    while (static_cast<int>(boxes.size()) < maxColors) {
        // Split the box whose colours spread furthest, weighted by how many pixels it holds.
        size_t pick = boxes.size();
        double best = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            double score = boxes[i].spread * std::sqrt(static_cast<double>(boxes[i].count));
            if (score > best) {
                best = score;
                pick = i;
            }
        }
        if (pick == boxes.size()) break;  // every box is one colour
        Box box = boxes[pick];
        int c = box.channel;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [c](const Entry& a, const Entry& b) { return Channel(a, c) < Channel(b, c); });
        // At the pixel-weighted median, keeping both halves non-empty.
        uint64_t half = box.count / 2, seen = 0;
        size_t cut = box.begin;
        while (cut < box.end - 1 && seen + entries[cut].count <= half) seen += entries[cut++].count;
        if (cut == box.begin) cut = box.begin + 1;
        Box low{box.begin, cut, 0, 0, 0}, high{cut, box.end, 0, 0, 0};
        Measure(entries, low);
        Measure(entries, high);
        boxes[pick] = low;
        boxes.push_back(high);
    }
    std::vector<PaletteColor> palette;
    for (const Box& box : boxes) {
        uint64_t r = 0, g = 0, b = 0;
        for (size_t i = box.begin; i < box.end; ++i) {
            r += uint64_t(entries[i].r) * entries[i].count;
            g += uint64_t(entries[i].g) * entries[i].count;
            b += uint64_t(entries[i].b) * entries[i].count;
        }
        palette.push_back(PaletteColor{static_cast<uint8_t>((r + box.count / 2) / box.count),
                                       static_cast<uint8_t>((g + box.count / 2) / box.count),
                                       static_cast<uint8_t>((b + box.count / 2) / box.count)});
    }
    return palette;
}

bool PaletteIsExact(const uint8_t* rgb, size_t pixels, const std::vector<PaletteColor>& palette) {
    std::unordered_map<uint32_t, bool> known;
    for (const PaletteColor& c : palette) known[(c.r << 16) | (c.g << 8) | c.b] = true;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb + 3 * i;
        if (!known.count((p[0] << 16) | (p[1] << 8) | p[2])) return false;
    }
    return true;
}

std::vector<uint8_t> MapToPalette(const uint8_t* rgb, int width, int height,
                                  const std::vector<PaletteColor>& palette, bool dither) {
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The nearest palette colour for each 6-bit-per-channel cell, found when first needed.
    std::vector<int16_t> nearest(1 << 18, -1);
    std::unordered_map<uint32_t, uint8_t> exact;
    if (!dither)
        for (size_t i = 0; i < palette.size(); ++i)
            exact[(palette[i].r << 16) | (palette[i].g << 8) | palette[i].b] =
                static_cast<uint8_t>(i);
    auto closest = [&](int r, int g, int b) {
        int key = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
        if (nearest[key] >= 0) return static_cast<uint8_t>(nearest[key]);
        int best = 0;
        long bestDistance = -1;
        int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
        for (size_t i = 0; i < palette.size(); ++i) {
            long dr = cr - palette[i].r, dg = cg - palette[i].g, db = cb - palette[i].b;
            long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (bestDistance < 0 || distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        nearest[key] = static_cast<int16_t>(best);
        return static_cast<uint8_t>(best);
    };
    // The dither's reach: about the gap between neighbouring palette colours of a gradient.
    const int spread = palette.size() >= 128 ? 16 : 32;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t i = static_cast<size_t>(y) * width + x;
            const uint8_t* p = rgb + 3 * i;
            if (!dither) {
                auto it = exact.find((p[0] << 16) | (p[1] << 8) | p[2]);
                indices[i] = it != exact.end() ? it->second : closest(p[0], p[1], p[2]);
                continue;
            }
            // Each channel its own arrangement of the matrix, so that the dither reaches the
            // palette's neighbours in every direction, not only along the grey diagonal.
            auto offset = [&](int at) { return (kBayer[at] * 2 - 63) * spread / 128; };
            int r = p[0] + offset((y & 7) * 8 + (x & 7));
            int g = p[1] + offset((x & 7) * 8 + (7 - (y & 7)));
            int b = p[2] + offset((7 - (y & 7)) * 8 + (7 - (x & 7)));
            indices[i] =
                closest(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return indices;
}

}  // namespace host
