// recipe.cpp - build-time tool (outside the plug-in boundary): parsing and painting a recipe.
//
// Shapes are painted with 4 x 4 samples per pixel so that their edges are smooth; text is
// rendered with FreeType from a TrueType font (DejaVu Sans Bold unless the recipe names one).
#include "recipe.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

namespace tga_maker {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxSide = 4096;

using Colour = std::array<int, 4>;

// Blend colour into the pixel by coverage 0..1; every channel, alpha included, moves toward
// the colour, so a fully covered pixel takes the colour exactly.
void Blend(Canvas& canvas, int x, int y, const Colour& colour, double coverage) {
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || coverage <= 0) return;
    uint8_t* px = canvas.at(x, y);
    for (int c = 0; c < 4; ++c) {
        const double v = px[c] + (colour[c] - px[c]) * std::min(coverage, 1.0);
        px[c] = static_cast<uint8_t>(std::lround(v));
    }
}

// Paint a shape given as an inside test over its bounding box, 16 samples a pixel.
void PaintShape(Canvas& canvas, double x0, double y0, double x1, double y1,
                const std::function<bool(double, double)>& inside, const Colour& colour) {
    const int xa = std::max(0, static_cast<int>(std::floor(x0)));
    const int ya = std::max(0, static_cast<int>(std::floor(y0)));
    const int xb = std::min(canvas.width - 1, static_cast<int>(std::ceil(x1)));
    const int yb = std::min(canvas.height - 1, static_cast<int>(std::ceil(y1)));
    for (int y = ya; y <= yb; ++y) {
        for (int x = xa; x <= xb; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
            Blend(canvas, x, y, colour, hits / 16.0);
        }
    }
}

void PaintRect(Canvas& canvas, int x, int y, int w, int h, const Colour& colour) {
    for (int j = std::max(0, y); j < std::min(canvas.height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(canvas.width, x + w); ++i)
            Blend(canvas, i, j, colour, 1.0);
}

// Text centred on (cx, cy) by its ink box.
bool PaintText(Canvas& canvas, const std::string& fontPath, const std::string& text, int cx, int cy,
               int size, const Colour& colour, std::string& error) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType cannot start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        error = "cannot open font " + fontPath + " (install fonts-dejavu-core or name a font)";
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));

    struct Glyph {
        int left, top, width, rows, pitch;
        std::vector<uint8_t> coverage;
    };
    std::vector<Glyph> glyphs;
    int pen = 0, minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Glyph g{pen + slot->bitmap_left,   -slot->bitmap_top, static_cast<int>(bm.width),
                static_cast<int>(bm.rows), bm.pitch,          {}};
        for (unsigned r = 0; r < bm.rows; ++r)
            g.coverage.insert(g.coverage.end(), bm.buffer + r * bm.pitch,
                              bm.buffer + r * bm.pitch + bm.width);
        if (g.width > 0 && g.rows > 0) {
            minX = std::min(minX, g.left);
            maxX = std::max(maxX, g.left + g.width);
            minY = std::min(minY, g.top);
            maxY = std::max(maxY, g.top + g.rows);
        }
        glyphs.push_back(std::move(g));
        pen += static_cast<int>(slot->advance.x >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (minX > maxX) return true;  // nothing visible

    const int ox = cx - (minX + maxX) / 2;
    const int oy = cy - (minY + maxY) / 2;
    for (const Glyph& g : glyphs)
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                Blend(canvas, ox + g.left + c, oy + g.top + r, colour,
                      g.coverage[static_cast<size_t>(r) * g.width + c] / 255.0);
    return true;
}

// Reads the colour at the end of a step: R G B and an optional A.
bool ReadColour(std::istringstream& in, Colour& colour) {
    colour = {0, 0, 0, 255};
    if (!(in >> colour[0] >> colour[1] >> colour[2])) return false;
    int a;
    if (in >> a) colour[3] = a;
    for (int c : colour)
        if (c < 0 || c > 255) return false;
    std::string rest;
    return !(in >> rest);
}

bool ReadQuoted(std::istringstream& in, std::string& text) {
    in >> std::ws;
    if (in.get() != '"') return false;
    std::getline(in, text, '"');
    return !in.fail();
}

}  // namespace

bool PaintRecipe(const std::string& text, const std::string& sourceName, Picture& picture,
                 std::string& error) {
    std::istringstream lines(text);
    std::string line, fontPath = kDefaultFont;
    int number = 0;
    Canvas& canvas = picture.canvas;
    auto fail = [&](const std::string& what) {
        error = sourceName + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream in(line);
        std::string step;
        if (!(in >> step)) continue;
        if (step == "size") {
            int w = 0, h = 0;
            if (!(in >> w >> h) || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
                return fail("size wants a width and a height from 1 to 4096");
            canvas.width = w;
            canvas.height = h;
            canvas.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
            for (size_t i = 3; i < canvas.rgba.size(); i += 4) canvas.rgba[i] = 255;
            continue;
        }
        if (step == "depth") {
            int d = 0;
            if (!(in >> d) || (d != 24 && d != 32)) return fail("depth is 24 or 32");
            picture.options.depth = d;
            continue;
        }
        if (step == "encoding") {
            std::string e;
            in >> e;
            if (e != "raw" && e != "rle") return fail("encoding is raw or rle");
            picture.options.rle = e == "rle";
            continue;
        }
        if (step == "font") {
            if (!(in >> fontPath)) return fail("font wants a file path");
            continue;
        }
        if (canvas.width == 0) return fail("'" + step + "' before 'size'");
        Colour colour;
        if (step == "fill") {
            if (!ReadColour(in, colour)) return fail("fill wants R G B [A], each 0 to 255");
            PaintRect(canvas, 0, 0, canvas.width, canvas.height, colour);
        } else if (step == "rect") {
            int x, y, w, h;
            if (!(in >> x >> y >> w >> h) || !ReadColour(in, colour))
                return fail("rect wants X Y W H R G B [A]");
            PaintRect(canvas, x, y, w, h, colour);
        } else if (step == "frame") {
            int t;
            if (!(in >> t) || t < 0 || !ReadColour(in, colour))
                return fail("frame wants T R G B [A]");
            PaintRect(canvas, 0, 0, canvas.width, t, colour);
            PaintRect(canvas, 0, canvas.height - t, canvas.width, t, colour);
            PaintRect(canvas, 0, t, t, canvas.height - 2 * t, colour);
            PaintRect(canvas, canvas.width - t, t, t, canvas.height - 2 * t, colour);
        } else if (step == "circle" || step == "diamond" || step == "triangle") {
            double cx, cy, r;
            if (!(in >> cx >> cy >> r) || r <= 0 || !ReadColour(in, colour))
                return fail(step + " wants CX CY R R G B [A]");
            std::function<bool(double, double)> inside;
            if (step == "circle") {
                inside = [=](double x, double y) {
                    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
                };
            } else if (step == "diamond") {
                inside = [=](double x, double y) {
                    return std::fabs(x - cx) + std::fabs(y - cy) <= r;
                };
            } else {
                // Point up, base at cy + r / 2, apex at cy - r: inscribed in the circle.
                const double base = cy + r / 2, apex = cy - r, half = r * std::sqrt(3.0) / 2;
                inside = [=](double x, double y) {
                    if (y < apex || y > base) return false;
                    return std::fabs(x - cx) <= half * (y - apex) / (base - apex);
                };
            }
            PaintShape(canvas, cx - r, cy - r, cx + r, cy + r, inside, colour);
        } else if (step == "text") {
            std::string words;
            int cx, cy, size;
            if (!ReadQuoted(in, words) || !(in >> cx >> cy >> size) || size < 1 ||
                !ReadColour(in, colour))
                return fail("text wants \"TEXT\" CX CY SIZE R G B [A]");
            std::string why;
            if (!PaintText(canvas, fontPath, words, cx, cy, size, colour, why)) return fail(why);
        } else {
            return fail("unknown step '" + step + "'");
        }
    }
    if (canvas.width == 0) {
        number = 0;
        return fail("no 'size' line");
    }
    return true;
}

}  // namespace tga_maker
