// frame_readback.cpp - host side: reading a frame back from GL into the screen bitmap.
#include "host/graphics/frame_readback.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstring>

namespace host {

namespace {

// Whether the current context reads its colour buffer back as RGB565 words (a 5-6-5 surface):
// then the frame goes to a 16-bit screen with no conversion.
bool ReadsRGB565() {
    GLint format = 0, type = 0;
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &type);
    return format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5;
}

// Copies RGB565 rows read from GL (bottom-up) into the 16-bit screen bitmap (top-down).
void CopyRowsToScreen(const uint8_t* rows, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    size_t bytes = static_cast<size_t>(w) * 2;
    auto* out = static_cast<uint8_t*>(screen.data());
    for (int y = 0; y < h; ++y)
        std::memcpy(out + static_cast<size_t>(y) * bytes,
                    rows + static_cast<size_t>(h - 1 - y) * stride, bytes);
}

// Whether GL can read the colour buffer as B, G, R, A bytes (GL_EXT_read_format_bgra). Mesa
// offers the same extensions to every context of the process, so the answer is kept.
bool ReadsBGRA() {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return false;  // the bytes would be ARGB
    static int known = -1;
    if (known < 0) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (!extensions) return false;
        known = std::strstr(extensions, "GL_EXT_read_format_bgra") != nullptr;
    }
    return known == 1;
}

// Copies BGRA rows read from GL (bottom-up) into the 32-bit screen bitmap (top-down) as
// 0x00RRGGBB words, two pixels at a time in one pass.
void CopyWordsToScreen(const uint8_t* rows, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    auto* out = static_cast<uint8_t*>(screen.data());
    size_t bytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rows + static_cast<size_t>(h - 1 - y) * stride;
        uint8_t* row = out + static_cast<size_t>(y) * bytes;
        size_t x = 0;
        for (; x + 8 <= bytes; x += 8) {
            uint64_t two;
            std::memcpy(&two, in + x, 8);
            two &= 0x00FFFFFF00FFFFFFull;
            std::memcpy(row + x, &two, 8);
        }
        if (x < bytes) {
            uint32_t one;
            std::memcpy(&one, in + x, 4);
            one &= 0x00FFFFFFu;
            std::memcpy(row + x, &one, 4);
        }
    }
}

// Turns the BGRA rows GL read into the 32-bit screen bitmap (bottom-up) top-down in place, as
// 0x00RRGGBB words: one pass over each pair of rows, the middle row of an odd height alone.
void TurnWordsInPlace(Screen& screen) {
    int w = screen.width(), h = screen.height();
    auto* base = static_cast<uint8_t*>(screen.data());
    size_t bytes = static_cast<size_t>(w) * 4;
    constexpr uint64_t kNoAlpha = 0x00FFFFFF00FFFFFFull;
    for (int y = 0; y < h - 1 - y; ++y) {
        uint8_t* top = base + static_cast<size_t>(y) * bytes;
        uint8_t* bottom = base + static_cast<size_t>(h - 1 - y) * bytes;
        size_t x = 0;
        for (; x + 8 <= bytes; x += 8) {
            uint64_t t, b;
            std::memcpy(&t, top + x, 8);
            std::memcpy(&b, bottom + x, 8);
            t &= kNoAlpha;
            b &= kNoAlpha;
            std::memcpy(top + x, &b, 8);
            std::memcpy(bottom + x, &t, 8);
        }
        if (x < bytes) {
            uint32_t t, b;
            std::memcpy(&t, top + x, 4);
            std::memcpy(&b, bottom + x, 4);
            t &= 0x00FFFFFFu;
            b &= 0x00FFFFFFu;
            std::memcpy(top + x, &b, 4);
            std::memcpy(bottom + x, &t, 4);
        }
    }
    if (h % 2) {
        auto* middle = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(h / 2) * bytes);
        for (int x = 0; x < w; ++x) middle[x] &= 0x00FFFFFFu;
    }
}

// Converts the RGBA rows read from GL (bottom-up) into the screen bitmap (top-down).
void CopyToScreen(const uint8_t* rgba, size_t stride, Screen& screen) {
    int w = screen.width(), h = screen.height();
    if (screen.depth() == 16) {
        auto* out = static_cast<uint16_t*>(screen.data());
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgba + static_cast<size_t>(h - 1 - y) * stride;
            uint16_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = PackRgb565(in[0], in[1], in[2]);
        }
    } else {
        auto* out = static_cast<uint32_t*>(screen.data());
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgba + static_cast<size_t>(h - 1 - y) * stride;
            uint32_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = PackXrgb8888(in[0], in[1], in[2]);
        }
    }
}

}  // namespace

size_t ReadbackBytes(const Screen& screen) {
    size_t stride = (static_cast<size_t>(screen.width()) * 4 + 7) / 8 * 8;
    return stride * static_cast<size_t>(screen.height());
}

void ReadFrameIntoScreen(Screen& screen, std::vector<uint8_t>& scratch) {
    screen.willOverwrite();  // every row of the screen is written below
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    if (alignment < 1 || alignment > 8) alignment = 4;
    size_t a = static_cast<size_t>(alignment);
    if (screen.depth() == 16 && ReadsRGB565()) {
        // The surface's own format: Mesa copies, and the rows only need turning top-down.
        size_t stride = (static_cast<size_t>(screen.width()) * 2 + a - 1) / a * a;
        glReadPixels(0, 0, screen.width(), screen.height(), GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     scratch.data());
        CopyRowsToScreen(scratch.data(), stride, screen);
    } else if (screen.depth() == 32 && ReadsBGRA()) {
        // B, G, R, A bytes are the screen's 0x00RRGGBB words once the alpha byte is cleared.
        size_t bytes = static_cast<size_t>(screen.width()) * 4;
        size_t stride = (bytes + a - 1) / a * a;
        if (stride == bytes) {
            // Straight into the screen, then the rows turned round in place.
            glReadPixels(0, 0, screen.width(), screen.height(), GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         screen.data());
            TurnWordsInPlace(screen);
        } else {
            glReadPixels(0, 0, screen.width(), screen.height(), GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                         scratch.data());
            CopyWordsToScreen(scratch.data(), stride, screen);
        }
    } else {
        size_t stride = (static_cast<size_t>(screen.width()) * 4 + a - 1) / a * a;
        glReadPixels(0, 0, screen.width(), screen.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     scratch.data());
        CopyToScreen(scratch.data(), stride, screen);
    }
}

}  // namespace host
