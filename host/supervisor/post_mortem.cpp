// post_mortem.cpp - host side, velkar: the dimmed last frame and the report's first lines.
#include "host/supervisor/post_mortem.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/platform/screen_canvas.h"
#include "host/platform/screen_text.h"

namespace host {

namespace {

// Works byte by byte without decoding UTF-8, so a two-byte character becomes two question marks.
std::u32string Wide(const std::string& text) {
    std::u32string out;
    for (unsigned char c : text) out.push_back(c < 0x80 ? c : U'?');
    return out;
}

std::string Narrow(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) out += c < 0x80 ? static_cast<char>(c) : '.';
    return out;
}

// Each pixel at a third of its brightness.
void Dim(const ScreenView& screen) {
    size_t count = static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height);
    for (size_t i = 0; i < count; ++i) {
        Rgb c = screen.depth == 16 ? UnpackRgb565(static_cast<uint16_t*>(screen.pixels)[i])
                                   : UnpackXrgb8888(static_cast<uint32_t*>(screen.pixels)[i]);
        // Integer division drops the remainder: 200 becomes 66 and 2 becomes 0.
        c.r /= 3, c.g /= 3, c.b /= 3;
        if (screen.depth == 16)
            static_cast<uint16_t*>(screen.pixels)[i] = PackRgb565(c.r, c.g, c.b);
        else
            static_cast<uint32_t*>(screen.pixels)[i] = PackXrgb8888(c.r, c.g, c.b);
    }
}

}  // namespace

PostMortemPicture::PostMortemPicture(const ScreenView& last, int width, int height, int depth,
                                     const std::string& report, const std::string& keys)
    : width_(width), height_(height), depth_(depth) {
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * (depth / 8);
    pixels_.assign(bytes, 0);
    // The copy is one block of tightly packed rows, so it is right only if size and depth agree
    // exactly. Otherwise the picture stays black.
    if (last.pixels && last.width == width && last.height == height && last.depth == depth)
        std::memcpy(pixels_.data(), last.pixels, bytes);
    // This view points into pixels_, so dimming and drawing change the picture itself. The vector
    // must not be resized while the view or the canvas is in use.
    ScreenView screen = view();
    Dim(screen);
    // Eleven pixels a line on a handset's 176 pixels; larger on larger screens.
    int size = std::clamp(width / 16, 9, 18);
    std::unique_ptr<TextRenderer> font = TextRenderer::Open(DejaVuSansPaths(false), size);
    std::vector<std::string> wanted;
    // Only lines that are not blank count towards the limit. The keys line is added after the
    // loop, so wanted can hold one more than kPostMortemLines.
    for (size_t at = 0; at < report.size() && wanted.size() < kPostMortemLines;) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(at, end - at);
        if (line.rfind("velkar: ", 0) == 0) line = line.substr(8);
        size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos) wanted.push_back(line.substr(start));
        at = end + 1;
    }
    if (!keys.empty()) wanted.push_back(keys);
    // Without a font the picture is just the dimmed frame, but lines() still returns the text,
    // uncut.
    if (!font) {
        lines_ = wanted;
        return;
    }
    Canvas canvas(screen, CanvasRect{0, 0, width, height});
    int margin = std::max(2, width / 40);
    int room = width - 2 * margin;
    int y = margin + font->ascender();
    // The bottom row is set aside for the keys line, whatever the number of report lines above it.
    int keysBaseline = height - margin - font->lineHeight() + font->ascender();
    auto put = [&](const std::u32string& line, Rgb colour, int baseline) {
        font->draw(canvas, margin, baseline, line, colour);
        lines_.push_back(Narrow(line));
    };
    for (size_t i = 0; i < wanted.size(); ++i) {
        bool keysLine = i + 1 == wanted.size() && !keys.empty();
        if (keysLine) {
            put(font->fit(Wide(wanted[i]), room), Rgb{170, 170, 170}, keysBaseline);
            break;
        }
        // A report line that would run into the keys row is skipped. The loop goes on instead of
        // ending, because the keys line comes last and must still be reached.
        if (y > keysBaseline - font->lineHeight()) continue;
        if (i == 0) {
            // What happened, in the colour of a warning, wrapped at its blanks over up to three
            // lines; the rest of the report one line each, cut to fit.
            std::u32string text = Wide(wanted[i]);
            for (int row = 0; row < 3 && !text.empty(); ++row) {
                size_t take = text.size();
                // Shortens the piece to the last blank before its end until it fits, or by one
                // character where no blank is left. With room for ten equal characters, "app
                // crashed: X" is tried at 14, 12 and then 3, which puts "app" on the first row and
                // "crashed: X" on the second.
                while (take > 0 && font->measure(text.substr(0, take)) > room) {
                    size_t blank = text.rfind(U' ', take - 1);
                    take = blank == std::u32string::npos || blank == 0 ? take - 1 : blank;
                }
                // Taking at least one character makes each row use up some text even when the room
                // is narrower than a single glyph.
                if (take == 0) take = 1;
                // The third row is the last, so it gets all the remaining text, cut by fit.
                std::u32string piece = row == 2 ? font->fit(text, room) : text.substr(0, take);
                put(piece, Rgb{255, 200, 80}, y);
                y += font->lineHeight();
                text = row == 2 ? std::u32string() : text.substr(take);
                while (!text.empty() && text[0] == U' ') text.erase(0, 1);
            }
            continue;
        }
        put(font->fit(Wide(wanted[i]), room), Rgb{235, 235, 235}, y);
        y += font->lineHeight();
    }
}

}  // namespace host
