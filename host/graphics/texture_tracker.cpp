// texture_tracker.cpp - host side (graphics): texture names, images and their RGBA copies.
#include "host/graphics/texture_tracker.h"
#include "host/graphics/gl_trace.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// Follows the GL calls that name, bind, fill and delete 2D textures, and keeps for each texture
// its level 0 facts and, where texels were handed over, an RGBA copy. An upload reaches its
// texture through the name bound on the current unit, so bindings and the unpack alignment must be
// reported before the images that rely on them. textures_ stays sorted by name for binary search,
// and version_ rises with each recorded change. A finished RGBA copy is replaced, not edited, so
// whoever holds the old one keeps a steady picture.
uint8_t Expand(uint32_t v, int bits) { return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1)); }

void ToRGBA(uint32_t format, uint32_t type, const uint8_t* p, uint8_t* out) {
    if (type == GL_UNSIGNED_BYTE) {
        switch (format) {
        case GL_ALPHA:
            out[0] = out[1] = out[2] = 0, out[3] = p[0];
            return;
        case GL_LUMINANCE:
            out[0] = out[1] = out[2] = p[0], out[3] = 255;
            return;
        case GL_LUMINANCE_ALPHA:
            out[0] = out[1] = out[2] = p[0], out[3] = p[1];
            return;
        case GL_RGB:
            out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
            return;
        default:
            // Any other format is taken as four bytes already in RGBA order.
            std::memcpy(out, p, 4);
            return;
        }
    }
    uint16_t v;
    std::memcpy(&v, p, 2);  // GL reads packed texels as native shorts
    if (type == GL_UNSIGNED_SHORT_5_6_5) {
        // Expand scales so that a full field gives 255, rounding down: a 5-bit 31 becomes 255 and
        // 16 becomes 16 * 255 / 31 = 131.
        out[0] = Expand(v >> 11, 5), out[1] = Expand((v >> 5) & 63, 6), out[2] = Expand(v & 31, 5);
        out[3] = 255;
    } else if (type == GL_UNSIGNED_SHORT_4_4_4_4) {
        out[0] = Expand(v >> 12, 4), out[1] = Expand((v >> 8) & 15, 4);
        out[2] = Expand((v >> 4) & 15, 4), out[3] = Expand(v & 15, 4);
    } else {
        // The remaining layout is 5-5-5-1, whose single alpha bit means clear or opaque: 0xF801
        // becomes 255, 0, 0, 255.
        out[0] = Expand(v >> 11, 5), out[1] = Expand((v >> 6) & 31, 5);
        out[2] = Expand((v >> 1) & 31, 5), out[3] = (v & 1) ? 255 : 0;
    }
}

// Rounds a row up to the unpack alignment: 3 RGB texels take 9 bytes, which alignment 4 makes 12.
// The alignment must not be 0.
size_t RowBytes(int width, int bpp, int alignment) {
    size_t row = static_cast<size_t>(width) * static_cast<size_t>(bpp);
    size_t a = static_cast<size_t>(alignment);
    return (row + a - 1) / a * a;
}

}  // namespace

// The alignment applies to the source rows only; the output is packed, so rgba needs width *
// height * 4 bytes. When false is returned nothing has been written.
bool TexelsToRGBA(uint32_t format, uint32_t type, int width, int height, int alignment,
                  const void* pixels, uint8_t* rgba) {
    int bpp = BytesPerPixel(format, type);
    if (!bpp || !pixels || width <= 0 || height <= 0) return false;
    const auto* src = static_cast<const uint8_t*>(pixels);
    size_t stride = RowBytes(width, bpp, alignment);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = src + stride * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x)
            ToRGBA(format, type, row + x * bpp, rgba + (static_cast<size_t>(y) * width + x) * 4);
    }
    return true;
}

// The pointer leads into textures_, so adding or erasing a texture can invalidate it.
TrackedTexture* TextureTracker::find(uint32_t name) {
    auto it = std::lower_bound(textures_.begin(), textures_.end(), name,
                               [](const TrackedTexture& t, uint32_t n) { return t.name < n; });
    return it != textures_.end() && it->name == name ? &*it : nullptr;
}

// Inserting at the lower bound keeps the order find depends on: 3 goes between 1 and 4. Only a new
// entry raises version_.
TrackedTexture& TextureTracker::entry(uint32_t name) {
    if (TrackedTexture* t = find(name)) return *t;
    auto it = std::lower_bound(textures_.begin(), textures_.end(), name,
                               [](const TrackedTexture& t, uint32_t n) { return t.name < n; });
    TrackedTexture t;
    t.name = name;
    ++version_;
    return *textures_.insert(it, t);
}

// Null for other targets and for name 0, so images given to the default texture are not recorded.
// A bound name without an entry gets one here.
TrackedTexture* TextureTracker::boundTexture(uint32_t target) {
    if (target != GL_TEXTURE_2D) return nullptr;
    uint32_t name = boundName();
    return name ? &entry(name) : nullptr;
}

void TextureTracker::generated(int n, const uint32_t* names) {
    if (!names) return;
    for (int i = 0; i < n; ++i)
        if (names[i]) entry(names[i]);
}

void TextureTracker::deleted(int n, const uint32_t* names) {
    if (!names) return;
    for (int i = 0; i < n; ++i) {
        uint32_t name = names[i];
        if (!name) continue;
        textures_.erase(std::remove_if(textures_.begin(), textures_.end(),
                                       [&](const TrackedTexture& t) { return t.name == name; }),
                        textures_.end());
        // Every unit is cleared, since a name left behind would make boundTexture create the
        // deleted texture again at the next upload.
        for (uint32_t& b : bound_)
            if (b == name) b = 0;  // deleting a bound texture binds 0
        ++version_;
    }
}

void TextureTracker::bound(uint32_t target, uint32_t name) {
    if (target != GL_TEXTURE_2D || unit_ >= kUnits) return;
    bound_[unit_] = name;
    // GL creates a texture when an unused name is first bound, so a name that never went through
    // generated still gets its entry.
    if (name) entry(name);
}

void TextureTracker::unpackAlignment(int alignment) {
    // Other values are errors to GL, which keeps the alignment it had; so does this.
    if (alignment == 1 || alignment == 2 || alignment == 4 || alignment == 8) alignment_ = alignment;
}

void TextureTracker::image(uint32_t target, int level, uint32_t internalFormat, int width,
                           int height, uint32_t format, uint32_t type, const void* pixels,
                           uint64_t frame) {
    TrackedTexture* t = boundTexture(target);
    if (!t || width < 0 || height < 0) return;
    ++version_;
    // Levels count from 0, so an upload to level 3 makes this at least 4. Higher levels change
    // only this and version_; the size, texels and the texture's own version describe level 0.
    t->levels = std::max(t->levels, level + 1);
    if (level != 0) return;
    t->width = width, t->height = height;
    t->internalFormat = internalFormat, t->format = format, t->type = type;
    t->compressed = t->copied = false;
    t->uploadFrame = frame;
    t->version = version_;
    // Zero-filled, so texels that TexelsToRGBA cannot convert also show as transparent black.
    auto rgba = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * height * 4, 0);
    // No texels (a null pointer) leave the image undefined: shown as transparent black.
    if (pixels) TexelsToRGBA(format, type, width, height, alignment_, pixels, rgba->data());
    t->rgba = std::move(rgba);
}

void TextureTracker::subImage(uint32_t target, int level, int x, int y, int width, int height,
                              uint32_t format, uint32_t type, const void* pixels) {
    TrackedTexture* t = boundTexture(target);
    // With no RGBA copy, as after otherImage, there is nothing to patch and the update is passed
    // over.
    if (!t || level != 0 || !t->rgba || !pixels || width <= 0 || height <= 0) return;
    if (x < 0 || y < 0 || x + width > t->width || y + height > t->height) return;  // GL refuses it
    // The part is converted whole before the copy is made, so a format that cannot be read leaves
    // texture and version as they were.
    std::vector<uint8_t> part(static_cast<size_t>(width) * height * 4);
    if (!TexelsToRGBA(format, type, width, height, alignment_, pixels, part.data())) return;
    auto rgba = std::make_shared<std::vector<uint8_t>>(*t->rgba);  // shown copies stay intact
    // The part's rows are packed while the texture's are t->width apart: at x 2, y 1 in a texture
    // 8 wide, the first row lands at byte (1 * 8 + 2) * 4 = 40.
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba->data() + (static_cast<size_t>(y + row) * t->width + x) * 4,
                    part.data() + static_cast<size_t>(row) * width * 4,
                    static_cast<size_t>(width) * 4);
    t->rgba = std::move(rgba);
    t->version = ++version_;
}

// For images whose texels do not arrive as plain pixels: compressed ones, and the rest marked as
// copied. Format and type become 0.
void TextureTracker::otherImage(uint32_t target, int level, uint32_t internalFormat, int width,
                                int height, bool compressed, uint64_t frame) {
    TrackedTexture* t = boundTexture(target);
    if (!t || width < 0 || height < 0) return;
    ++version_;
    t->levels = std::max(t->levels, level + 1);
    if (level != 0) return;
    t->width = width, t->height = height;
    t->internalFormat = internalFormat, t->format = 0, t->type = 0;
    t->compressed = compressed;
    t->copied = !compressed;
    t->uploadFrame = frame;
    t->version = version_;
    // Dropped because the earlier texels no longer match the image; a later image call with level
    // 0 brings a copy back.
    t->rgba.reset();
}

}  // namespace host
