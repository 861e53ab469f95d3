// tga_image.cpp - module side: reading a TGA file, and the in-place and packed pixel operations.
//
// The pixel buffer always comes from the platform allocator (Helper_Malloc, tagged with this
// file's name) and goes back through Helper_Free. Packed results and the scratch row of
// flip_vertical come from the module's own heap. Nothing here logs.
#include "tga_image.h"

#include <new>

#include "frame/applet_file.h"
#include "frame/helpers.h"

namespace {

constexpr uint32_t kHeaderSize = 18;
constexpr uint32_t kMaxByteSize = 0xFFFFFFFEu;  // byte_size + 1 must still fit in 32 bits

enum ImageType : uint8_t {
    TrueColour = 2,
    Greyscale = 3,
    TrueColourRle = 10,
    GreyscaleRle = 11,
};

uint16_t LittleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Read exactly count bytes; false when the file ends first. A read may answer fewer bytes than
// asked for, so it goes on until the count is complete or a read brings nothing.
bool ReadExactly(File* file, uint8_t* buffer, uint32_t count) {
    uint32_t done = 0;
    while (done < count) {
        int32_t got = File_Read(file, buffer + done, count - done);
        if (got <= 0 || static_cast<uint32_t>(got) > count - done) return false;
        done += static_cast<uint32_t>(got);
    }
    return true;
}

// Skip the image ID that may follow the header, so that files carrying one load correctly.
bool SkipImageId(File* file, uint8_t length) {
    uint8_t scratch[255];
    return ReadExactly(file, scratch, length);
}

// The packed conversions: a new buffer from the module heap with kOutPerPixel values for each
// of count pixels of bytesPerPixel bytes, each filled by convert; none when it cannot be had.
template <typename Out, size_t kOutPerPixel, typename Convert>
Out* ConvertPixels(const uint8_t* pixels, uint32_t count, size_t bytesPerPixel, Convert convert) {
    Out* out = new (std::nothrow) Out[static_cast<size_t>(count) * kOutPerPixel];
    if (!out) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        convert(pixels + static_cast<size_t>(i) * bytesPerPixel,
                out + static_cast<size_t>(i) * kOutPerPixel);
    return out;
}

// The integer mean of a pixel's three colour bytes, truncated.
uint8_t Luminance(const uint8_t* px) { return static_cast<uint8_t>((px[0] + px[1] + px[2]) / 3); }

}  // namespace

tga_image::tga_image(Shell* fileShell) : shell(fileShell) {}

tga_image::~tga_image() { free_pixels(); }

bool tga_image::load(const char* name) {
    AppletFile opened;
    if (!OpenAppletFile(shell, name, &opened)) return false;
    File* file = opened.file;

    // Every exit from here on gives back the file and then the file manager.
    bool loaded = false;
    uint32_t bytesPerPixel = 0;
    uint8_t header[kHeaderSize] = {};
    const uint8_t imageType = ReadExactly(file, header, kHeaderSize) ? header[2] : 0;
    const bool accepted = (imageType == TrueColour || imageType == Greyscale ||
                           imageType == TrueColourRle || imageType == GreyscaleRle) &&
                          header[1] == 0;
    if (accepted) {
        // From here the image describes the new file: old pixels would not match its size.
        free_pixels();
        width = LittleEndian16(header + 12);
        height = LittleEndian16(header + 14);
        bytesPerPixel = header[16] / 8u;
        const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                              static_cast<uint64_t>(bytesPerPixel);
        if (bytesPerPixel >= 3 && size <= kMaxByteSize && SkipImageId(file, header[0])) {
            loaded = read_pixels(file, imageType, bytesPerPixel);
        }
    }
    CloseAppletFile(&opened);
    if (!loaded) return false;

    type = GL_UNSIGNED_BYTE;
    if (imageType == Greyscale || imageType == GreyscaleRle) {
        format = GL_LUMINANCE;
        bits_per_pixel = 8;
    } else if (bytesPerPixel == 3) {
        format = GL_RGB;
        bits_per_pixel = 24;
    } else {
        format = GL_RGBA;
        bits_per_pixel = 32;
    }
    swap_red_blue();
    return pixels != nullptr;
}

// Allocate the buffer and fill it from the file, in the file's B, G, R (, A) order. On a short
// file the buffer goes back and the image holds no pixels.
bool tga_image::read_pixels(File* file, int image_type, uint32_t bytes_per_pixel) {
    const uint32_t size = pixel_count() * bytes_per_pixel;
    uint8_t* buffer = static_cast<uint8_t*>(Helper_Malloc(size + 1));
    if (!buffer) return false;
    pixels = buffer;
    byte_size = size;

    bool complete = true;
    if (image_type == TrueColour || image_type == Greyscale) {
        complete = ReadExactly(file, pixels, byte_size);
    } else {
        // A packet value is 4 bytes for 4-byte pixels and 3 bytes for every other depth.
        const uint32_t valueSize = bytes_per_pixel == 4 ? 4 : 3;
        uint8_t value[4] = {0, 0, 0, 0};
        uint32_t p = 0;
        while (complete && p < byte_size) {
            uint8_t h = 0;
            if (!ReadExactly(file, &h, 1)) {
                complete = false;
                break;
            }
            const bool run = (h & 0x80) != 0;
            const uint32_t count = (h & 0x7Fu) + 1u;
            // A packet reaching past the end is cut at byte_size; its excess is dropped.
            for (uint32_t n = 0; n < count && p < byte_size; ++n) {
                if (!run || n == 0) {
                    for (uint32_t b = 0; b < valueSize && complete; ++b)
                        complete = ReadExactly(file, &value[b], 1);
                    if (!complete) break;
                }
                for (uint32_t b = 0; b < valueSize && p < byte_size; ++b) pixels[p++] = value[b];
            }
        }
    }
    if (!complete) {
        free_pixels();
        return false;
    }
    return true;
}

void tga_image::free_pixels() {
    if (pixels) Helper_Free(pixels);
    pixels = nullptr;
    byte_size = 0;
}

uint32_t tga_image::pixel_count() const {
    return static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
}

void tga_image::swap_red_blue() {
    uint32_t stride = 0;
    if (bits_per_pixel == 24) stride = 3;
    if (bits_per_pixel == 32) stride = 4;
    if (!pixels || stride == 0) return;
    const uint32_t count = pixel_count();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* px = pixels + static_cast<size_t>(i) * stride;
        const uint8_t red = px[2];
        px[2] = px[0];
        px[0] = red;
    }
}

void tga_image::expand_to_rgba(uint8_t alpha) {
    if (bits_per_pixel != 24 || !pixels) return;
    const uint64_t size = static_cast<uint64_t>(pixel_count()) * 4u;
    if (size > kMaxByteSize) return;  // would not fit in byte_size
    uint8_t* wide = static_cast<uint8_t*>(Helper_Malloc(static_cast<uint32_t>(size)));
    if (!wide) return;
    const uint32_t count = pixel_count();
    const uint8_t* src = pixels;
    uint8_t* dst = wide;
    for (uint32_t i = 0; i < count; ++i, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = alpha;
    }
    Helper_Free(pixels);
    pixels = wide;
    byte_size = static_cast<uint32_t>(size);
    bits_per_pixel = 32;
    type = GL_UNSIGNED_BYTE;
    format = GL_RGBA;
}

// The row is the stored row, byte_size / height, so the exchange stays inside the buffer for
// every depth: width x 4 bytes for a 32-bit image, width x 3 or width x 1 for the others.
// Rows of no bytes (width 0, up to 65,535 of them) have nothing to exchange: done at once.
bool tga_image::flip_vertical() {
    if (!pixels) return false;
    if (height <= 0) return true;  // no rows to exchange
    const uint32_t row = byte_size / static_cast<uint32_t>(height);
    if (row == 0) return true;
    uint8_t* scratch = new (std::nothrow) uint8_t[row];
    if (!scratch) return false;
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* top = pixels + static_cast<size_t>(i) * row;
        uint8_t* bottom = pixels + static_cast<size_t>(height - 1 - i) * row;
        Helper_MemCopy(scratch, top, row);
        Helper_MemCopy(top, bottom, row);
        Helper_MemCopy(bottom, scratch, row);
    }
    delete[] scratch;
    return true;
}

void tga_image::set_alpha(const uint8_t* key, uint8_t alpha) {
    if (bits_per_pixel != 32 || !pixels) return;
    const uint32_t count = pixel_count();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* px = pixels + static_cast<size_t>(i) * 4;
        if (!key || (px[0] == key[0] && px[1] == key[1] && px[2] == key[2])) px[3] = alpha;
    }
}

uint16_t* tga_image::to_rgba4444() {
    expand_to_rgba(255);
    if (bits_per_pixel != 32 || !pixels) return nullptr;
    return ConvertPixels<uint16_t, 1>(
        pixels, pixel_count(), 4, [](const uint8_t* px, uint16_t* out) {
            *out = static_cast<uint16_t>(((px[0] >> 4) << 12) | ((px[1] >> 4) << 8) |
                                         ((px[2] >> 4) << 4) | (px[3] >> 4));
        });
}

uint16_t* tga_image::to_rgba5551() {
    expand_to_rgba(255);
    if (bits_per_pixel != 32 || !pixels) return nullptr;
    return ConvertPixels<uint16_t, 1>(
        pixels, pixel_count(), 4, [](const uint8_t* px, uint16_t* out) {
            *out = static_cast<uint16_t>(((px[0] >> 3) << 11) | ((px[1] >> 3) << 6) |
                                         ((px[2] >> 3) << 1) | (px[3] >> 7));
        });
}

uint16_t* tga_image::to_rgb565() {
    if (bits_per_pixel != 24 || !pixels) return nullptr;
    return ConvertPixels<uint16_t, 1>(
        pixels, pixel_count(), 3, [](const uint8_t* px, uint16_t* out) {
            *out = static_cast<uint16_t>(((px[0] >> 3) << 11) | ((px[1] >> 2) << 5) | (px[2] >> 3));
        });
}

uint8_t* tga_image::to_alpha() {
    if (bits_per_pixel != 32 || !pixels) return nullptr;
    return ConvertPixels<uint8_t, 1>(pixels, pixel_count(), 4,
                                     [](const uint8_t* px, uint8_t* out) { *out = px[3]; });
}

uint8_t* tga_image::to_luminance() {
    if (bits_per_pixel != 32 || !pixels) return nullptr;
    return ConvertPixels<uint8_t, 1>(pixels, pixel_count(), 4,
                                     [](const uint8_t* px, uint8_t* out) { *out = Luminance(px); });
}

uint8_t* tga_image::to_luminance_alpha() {
    expand_to_rgba(255);
    if (bits_per_pixel != 32 || !pixels) return nullptr;
    return ConvertPixels<uint8_t, 2>(pixels, pixel_count(), 4, [](const uint8_t* px, uint8_t* out) {
        out[0] = Luminance(px);
        out[1] = px[3];
    });
}
