// texture_tracker_test.cpp - test side: the textures seen from GL calls, and their texels as
// RGBA (every uncompressed GL ES format, rows padded to the unpack alignment).
#include "host/graphics/texture_tracker.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TexelCase {
    const char* what;
    GLenum format, type;
    std::vector<uint8_t> texel;  // one texel as given to GL (native byte order for shorts)
    std::vector<uint8_t> rgba;
};

std::vector<uint8_t> Short(uint16_t v) {
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
}

TEST(TexelsToRGBA, EveryFormatBecomesRGBA) {
    const TexelCase cases[] = {
        {"rgb", GL_RGB, GL_UNSIGNED_BYTE, {10, 20, 30}, {10, 20, 30, 255}},
        {"rgba", GL_RGBA, GL_UNSIGNED_BYTE, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"luminance", GL_LUMINANCE, GL_UNSIGNED_BYTE, {77}, {77, 77, 77, 255}},
        {"alpha", GL_ALPHA, GL_UNSIGNED_BYTE, {77}, {0, 0, 0, 77}},
        {"luminance alpha", GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, {77, 9}, {77, 77, 77, 9}},
        {"565", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Short(0xF800 | 0x07E0), {255, 255, 0, 255}},
        {"565 blue", GL_RGB, GL_UNSIGNED_SHORT_5_6_5, Short(0x001F), {0, 0, 255, 255}},
        {"4444", GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, Short(0xF08F), {255, 0, 136, 255}},
        {"5551", GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, Short(0x07C1), {0, 255, 0, 255}},
        {"5551 clear", GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, Short(0xF800), {255, 0, 0, 0}},
    };
    for (const TexelCase& c : cases) {
        uint8_t out[4] = {1, 1, 1, 1};
        ASSERT_TRUE(host::TexelsToRGBA(c.format, c.type, 1, 1, 1, c.texel.data(), out)) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.rgba) << c.what;
    }
    uint8_t out[4];
    EXPECT_FALSE(host::TexelsToRGBA(GL_RGB, GL_UNSIGNED_SHORT_4_4_4_4, 1, 1, 4, out, out));
    EXPECT_FALSE(host::TexelsToRGBA(GL_RGB, GL_UNSIGNED_BYTE, 1, 1, 4, nullptr, out));
}

TEST(TexelsToRGBA, RowsArePaddedToTheAlignment) {
    // 1 x 2 RGB at alignment 4: each row is 3 bytes and one of padding.
    const uint8_t texels[] = {1, 2, 3, 99, 4, 5, 6, 99};
    uint8_t out[8];
    ASSERT_TRUE(host::TexelsToRGBA(GL_RGB, GL_UNSIGNED_BYTE, 1, 2, 4, texels, out));
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    const uint8_t packed[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(host::TexelsToRGBA(GL_RGB, GL_UNSIGNED_BYTE, 1, 2, 1, packed, out));
    EXPECT_EQ(out[4], 4);
}

TEST(TextureTracker, FollowsNamesBindingsImagesAndDeletes) {
    host::TextureTracker t;
    const GLuint names[] = {1, 2};
    t.generated(2, names);
    ASSERT_EQ(t.textures().size(), 2u);
    EXPECT_EQ(t.textures()[0].width, 0);

    t.bound(GL_TEXTURE_2D, 2);
    EXPECT_EQ(t.boundName(), 2u);
    const uint8_t rgb[2 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    t.unpackAlignment(1);
    t.image(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, rgb, 5);
    t.image(GL_TEXTURE_2D, 1, GL_RGB, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb, 6);  // a mipmap level
    const host::TrackedTexture& two = t.textures()[1];
    EXPECT_EQ(two.name, 2u);
    EXPECT_EQ(two.width, 2);
    EXPECT_EQ(two.format, static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(two.uploadFrame, 5u);
    EXPECT_EQ(two.levels, 2);
    ASSERT_TRUE(two.rgba);
    EXPECT_EQ((*two.rgba)[4 * 3 + 0], 9);
    EXPECT_EQ((*two.rgba)[4 * 1 + 1], 255);

    // A sub-image changes the copy; one shown before stays as it was.
    auto before = two.rgba;
    uint64_t version = two.version;
    const uint8_t white[3] = {255, 255, 255};
    t.subImage(GL_TEXTURE_2D, 0, 1, 1, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, white);
    EXPECT_NE(t.textures()[1].version, version);
    EXPECT_EQ((*t.textures()[1].rgba)[4 * 3], 255);
    EXPECT_EQ((*before)[4 * 3], 9);
    // Outside the image GL refuses it, and so does the copy.
    t.subImage(GL_TEXTURE_2D, 0, 2, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, white);
    EXPECT_EQ((*t.textures()[1].rgba)[4 * 1], 0);

    // Binding a new name makes it, as GL does; another unit has its own binding.
    t.activeUnit(GL_TEXTURE1);
    t.bound(GL_TEXTURE_2D, 7);
    EXPECT_EQ(t.textures().size(), 3u);
    t.otherImage(GL_TEXTURE_2D, 0, 0x8B90, 16, 16, true, 9);
    EXPECT_TRUE(t.textures()[2].compressed);
    EXPECT_FALSE(t.textures()[2].rgba);
    t.activeUnit(GL_TEXTURE0);
    EXPECT_EQ(t.boundName(), 2u);

    // Deleting a bound texture unbinds it.
    t.deleted(1, &names[1]);
    EXPECT_EQ(t.textures().size(), 2u);
    EXPECT_EQ(t.boundName(), 0u);
    t.image(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, rgb, 5);  // nothing bound
    EXPECT_EQ(t.textures()[0].width, 0);
}

}  // namespace
