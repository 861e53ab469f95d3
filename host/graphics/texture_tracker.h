// texture_tracker.h - host side (graphics): the textures an applet holds, seen from its GL calls.
//
// Fed by the traced GL table while the inspector is enabled: names from glGenTextures until
// glDeleteTextures, and for each the level-0 image of its last glTexImage2D (size, format, the
// frame it came in) with a copy of its texels as RGBA8, rows in the order GL was given them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

struct TrackedTexture {
    uint32_t name = 0;
    int width = 0, height = 0;  // level 0; 0 x 0 before any image
    uint32_t internalFormat = 0, format = 0, type = 0;
    bool compressed = false;  // glCompressedTexImage2D: no texels kept
    bool copied = false;      // glCopyTexImage2D: from the frame buffer, no texels kept
    int levels = 0;           // levels given an image
    uint64_t uploadFrame = 0;  // frames swapped before the level-0 image came
    uint64_t version = 0;      // changes with every new image or sub-image
    std::shared_ptr<const std::vector<uint8_t>> rgba;  // width*height*4, or null
};

class TextureTracker {
  public:
    void generated(int n, const uint32_t* names);
    void deleted(int n, const uint32_t* names);
    void bound(uint32_t target, uint32_t name);
    void activeUnit(uint32_t unit) { unit_ = unit >= 0x84C0 ? unit - 0x84C0 : 0; }
    void unpackAlignment(int alignment);
    void image(uint32_t target, int level, uint32_t internalFormat, int width, int height,
               uint32_t format, uint32_t type, const void* pixels, uint64_t frame);
    void subImage(uint32_t target, int level, int x, int y, int width, int height, uint32_t format,
                  uint32_t type, const void* pixels);
    void otherImage(uint32_t target, int level, uint32_t internalFormat, int width, int height,
                    bool compressed, uint64_t frame);

    // In name order.
    const std::vector<TrackedTexture>& textures() const { return textures_; }
    // Changes with every change to the list or to a texture.
    uint64_t version() const { return version_; }
    // The texture bound to GL_TEXTURE_2D on the active unit (0: none).
    uint32_t boundName() const { return unit_ < kUnits ? bound_[unit_] : 0; }

  private:
    static constexpr uint32_t kUnits = 8;
    TrackedTexture* find(uint32_t name);
    TrackedTexture& entry(uint32_t name);  // created when GL creates it: on first bind
    TrackedTexture* boundTexture(uint32_t target);

    std::vector<TrackedTexture> textures_;
    uint32_t bound_[kUnits] = {};
    uint32_t unit_ = 0;
    int alignment_ = 4;
    uint64_t version_ = 0;
};

// Texels of format/type (the GL ES 1.x uncompressed pairs), rows padded to alignment, as
// RGBA8; false for a pair it does not know.
bool TexelsToRGBA(uint32_t format, uint32_t type, int width, int height, int alignment,
                  const void* pixels, uint8_t* rgba);

}  // namespace host
