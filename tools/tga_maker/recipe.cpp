// recipe.cpp - build-time tool (outside the plug-in boundary): parsing and painting a recipe.
//
// Shapes are painted with 4 x 4 samples per pixel so that their edges are smooth; text comes from
// the shared text drawing (raster/) in a TrueType font (DejaVu Sans Bold unless the recipe
// names one), laid out as the textures always were: the face's own hinting, no kerning.
#include "recipe.h"

#include <memory>
#include <sstream>

#include "raster/font.h"
#include "raster/text_line.h"

namespace tga_maker {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kMaxSide = 4096;
constexpr int kShapeSamples = 4;  // across and down: 16 a pixel

using raster::Colour;

// Text centred on (cx, cy) by its ink box; each glyph is laid on by its own coverage.
bool PaintText(Canvas& canvas, const std::string& fontPath, const std::string& text, int cx, int cy,
               int size, Colour colour, std::string& error) {
    raster::Font::OpenError why = raster::Font::OpenError::kNone;
    const std::unique_ptr<raster::Font> font = raster::Font::Open(fontPath, &why);
    if (why == raster::Font::OpenError::kFreeType) {
        error = "FreeType cannot start";
        return false;
    }
    if (!font) {
        error = "cannot open font " + fontPath + " (install fonts-dejavu-core or name a font)";
        return false;
    }
    // No answer needed: at a size the face lacks no glyph loads, and the step draws nothing.
    font->setPixelSize(size);
    const raster::TextLine line =
        raster::LayOutLine(*font, raster::Latin1(text), raster::TextStyle{});
    if (line.empty()) return true;  // nothing visible

    const int ox = cx - (line.left + line.right) / 2;
    const int oy = cy - (line.top + line.bottom) / 2;
    for (const raster::TextLine::Glyph& g : line.glyphs)
        canvas.blend(g.mask, ox + g.x, oy + g.y, colour);
    return true;
}

// Reads the colour at the end of a step: R G B and an optional A.
bool ReadColour(std::istringstream& in, Colour& colour) {
    int c[4] = {0, 0, 0, 255};
    if (!(in >> c[0] >> c[1] >> c[2])) return false;
    int a;
    if (in >> a) c[3] = a;
    for (int v : c)
        if (v < 0 || v > 255) return false;
    colour = Colour{static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                    static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3])};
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
            canvas = Canvas(w, h);  // opaque black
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
        if (canvas.width() == 0) return fail("'" + step + "' before 'size'");
        Colour colour;
        if (step == "fill") {
            if (!ReadColour(in, colour)) return fail("fill wants R G B [A], each 0 to 255");
            canvas.fill(colour);
        } else if (step == "rect") {
            int x, y, w, h;
            if (!(in >> x >> y >> w >> h) || !ReadColour(in, colour))
                return fail("rect wants X Y W H R G B [A]");
            canvas.rect(x, y, w, h, colour);
        } else if (step == "frame") {
            int t;
            if (!(in >> t) || t < 0 || !ReadColour(in, colour))
                return fail("frame wants T R G B [A]");
            const int w = canvas.width(), h = canvas.height();
            canvas.rect(0, 0, w, t, colour);
            canvas.rect(0, h - t, w, t, colour);
            canvas.rect(0, t, t, h - 2 * t, colour);
            canvas.rect(w - t, t, t, h - 2 * t, colour);
        } else if (step == "circle" || step == "diamond" || step == "triangle") {
            double cx, cy, r;
            if (!(in >> cx >> cy >> r) || r <= 0 || !ReadColour(in, colour))
                return fail(step + " wants CX CY R R G B [A]");
            const raster::Shape shape = step == "circle"    ? raster::Circle(cx, cy, r)
                                        : step == "diamond" ? raster::Diamond(cx, cy, r)
                                                            : raster::Triangle(cx, cy, r);
            canvas.paint(shape, kShapeSamples, colour);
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
    if (canvas.width() == 0) {
        number = 0;
        return fail("no 'size' line");
    }
    return true;
}

}  // namespace tga_maker
