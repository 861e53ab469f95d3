// reference_assets.cpp - host side (benchmarks): stb_image decoding for the direct references.
#include "bench/reference_assets.h"

#include <stb_image.h>

#include <cstdio>
#include <cstring>

namespace velkar::bench {

namespace {

// The TGA image descriptor's bit 5: rows stored top-down. stb_image turns every other TGA
// file top-down, which the applets do not.
bool TgaStoredBottomUp(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    unsigned char header[18];
    // A file shorter than the 18-byte TGA header counts as not bottom-up, so its rows are left as
    // decoded.
    bool tga = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    return tga && (header[17] & 0x20) == 0;
}

// Swaps rows from the outside in through a one-row scratch buffer: with height 5, rows 0 and 4,
// then 1 and 3, while row 2 stays. The pixels must be tightly packed with this channel count, or
// the row offsets are wrong.
void FlipRows(TextureImage& image, int channels) {
    size_t row = static_cast<size_t>(image.width) * static_cast<size_t>(channels);
    std::vector<uint8_t> scratch(row);
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = image.pixels.data() + static_cast<size_t>(top) * row;
        uint8_t* b = image.pixels.data() + static_cast<size_t>(bottom) * row;
        std::memcpy(scratch.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, scratch.data(), row);
    }
}

bool EndsWith(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    // The length test has to come first: for a shorter s, s.size() - n would wrap around.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

bool DecodeImageFile(const std::string& path, TextureImage* image, std::string* error) {
    int width = 0, height = 0, channels = 0;
    // The final 0 asks for the file's own channel count, so an RGB file stays at 3 bytes a pixel
    // and the format below follows from it.
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 0);
    if (!data || (channels != 3 && channels != 4)) {
        if (error)
            *error = "velkar_bench: stb_image cannot read " + path + " as RGB or RGBA (" +
                     (data ? "channels " + std::to_string(channels) : stbi_failure_reason()) + ")";
        // Grey images (1 or 2 channels) decode but are refused here, so their buffer still has to
        // be freed.
        if (data) stbi_image_free(data);
        return false;
    }
    image->width = width;
    image->height = height;
    image->format = channels == 4 ? GL_RGBA : GL_RGB;
    image->pixels.assign(data, data + static_cast<size_t>(width) * static_cast<size_t>(height) *
                                          static_cast<size_t>(channels));
    stbi_image_free(data);
    if (EndsWith(path, ".tga") && TgaStoredBottomUp(path)) FlipRows(*image, channels);
    return true;
}

// On failure the vector still has four entries: those before the failing file are decoded, the
// later ones empty. Go by the return value, not the size.
bool LoadCubeImages(const std::string& dir, std::vector<TextureImage>* images, std::string* error) {
    images->assign(4, TextureImage{});
    for (int i = 0; i < 4; ++i) {
        std::string path = dir + "/velkar_02_t" + std::to_string(i) + ".tga";
        if (!DecodeImageFile(path, &(*images)[static_cast<size_t>(i)], error)) return false;
    }
    return true;
}

bool LoadSkyboxImages(const std::string& dir, std::vector<TextureImage>* images,
                      std::string* error) {
    // The order must match the face enum in SkyboxScene, which picks textures by index: "left" is
    // entry 2, as is Left. Reordering one alone puts pictures on the wrong walls.
    static const char* const kFaces[] = {"top", "bottom", "left", "right", "front", "back"};
    images->assign(6, TextureImage{});
    for (int i = 0; i < 6; ++i) {
        std::string path = dir + "/skybox_" + kFaces[i] + ".ppm";
        if (!DecodeImageFile(path, &(*images)[static_cast<size_t>(i)], error)) return false;
    }
    return true;
}

}  // namespace velkar::bench
