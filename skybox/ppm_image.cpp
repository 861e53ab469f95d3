// ppm_image.cpp - module side: loading a raw PPM image into a buffer from the platform allocator.
//
// The header is read one byte per File_Read, the pixel data in one File_Read. A header that
// cannot describe a buffer of exactly width x height x 3 bytes is refused before anything is
// allocated, so every buffer handed out has the size that its width and height promise.
#include "ppm_image.h"

#include <cstdio>

#include "frame/applet_file.h"
#include "frame/helpers.h"

namespace {

// The largest pixel buffer: its size must be a positive signed 32-bit count.
constexpr int64_t kMaxPixelBytes = INT32_MAX;

}  // namespace

bool ppm_image_read_line(File* file, char* buffer) {
    for (;;) {
        int length = 0;
        char byte = 0;
        // A byte that does not come ends the line as a failure: no line feed will follow.
        bool ok = File_Read(file, &byte, 1) == 1;
        while (ok && byte != '\n') {
            if (length == PpmLineBufferSize - 1) {
                ok = false;  // longer than the buffer holds
                break;
            }
            buffer[length++] = byte;
            ok = File_Read(file, &byte, 1) == 1;
        }
        buffer[length] = '\0';
        if (!ok) return false;
        if (buffer[0] != '#') return true;  // else a comment: the next line takes its place
    }
}

unsigned char* ppm_image_load(Shell* shell, const char* name, int32_t* width, int32_t* height) {
    AppletFile opened;
    if (!OpenAppletFile(shell, name, &opened)) return nullptr;
    File* file = opened.file;

    char line[PpmLineBufferSize];
    // The size numbers are scanned 64 bits wide: a "%d" scan of a number beyond 32 bits is
    // undefined, and glibc would hand back its low bits as a small, plausible size.
    long long w = 0;
    long long h = 0;
    int maxValue = 0;
    // The magic line is not looked at (P3 reads as raw bytes too), nor is the maximum value:
    // samples are taken as bytes whatever it says.
    bool headerOk = ppm_image_read_line(file, line) && ppm_image_read_line(file, line) &&
                    std::sscanf(line, "%lld %lld", &w, &h) == 2 && ppm_image_read_line(file, line);
    if (headerOk) std::sscanf(line, "%d", &maxValue);
    if (!headerOk || w <= 0 || h <= 0 || w > kMaxPixelBytes / 3 || h > kMaxPixelBytes / 3 / w) {
        CloseAppletFile(&opened);
        return nullptr;
    }

    const uint32_t bytes = static_cast<uint32_t>(w * 3 * h);  // fits: checked above
    auto* pixels = static_cast<unsigned char*>(Helper_Malloc(bytes));
    if (!pixels) {
        Helper_DebugPrint("texture allocation failed");
        CloseAppletFile(&opened);
        return nullptr;
    }
    // A short file leaves the rest of the buffer as the allocator made it (zero-filled).
    File_Read(file, pixels, bytes);
    CloseAppletFile(&opened);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return pixels;
}
