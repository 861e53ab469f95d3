// webp_animation_test.cpp - test side: the WebP capture writer's file against libwebp's own
// animation encoder (WebPAnimEncoder) given the same pictures, times and frame settings.
//
// The writer encodes each frame apart from the others (so that frames can be encoded at the
// same time); what it writes must be what the animation encoder writes, byte for byte: changed
// rectangles on even corners, unchanged pixels transparent and blended, identical pictures
// lengthening the one before, one frame, long frames.
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <fstream>
#include <iterator>

#include "animation_decode.h"
#include "host/presenters/animation_writer.h"
#include "host/presenters/webp_animation.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;

constexpr int kWidth = 40, kHeight = 30;

struct Picture {
    std::vector<uint8_t> rgb;
    uint64_t timeMs;
};

// A gradient, with a square of side `side` at (x, y) in a colour of its own.
std::vector<uint8_t> Scene(int x, int y, int side, uint8_t shade) {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            uint8_t* p = rgb.data() + (static_cast<size_t>(py) * kWidth + px) * 3;
            bool inside = px >= x && px < x + side && py >= y && py < y + side;
            p[0] = inside ? shade : static_cast<uint8_t>(px * 6);
            p[1] = inside ? 40 : static_cast<uint8_t>(py * 8);
            p[2] = inside ? static_cast<uint8_t>(255 - shade) : 90;
        }
    return rgb;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The writer's file for the pictures, the last one shown until endMs.
std::string WriterFile(const std::vector<Picture>& pictures, uint64_t endMs, const TempDir& dir) {
    std::string path = dir / "writer.webp", error;
    auto writer = host::OpenAnimation(path, kWidth, kHeight, &error);
    EXPECT_TRUE(writer) << error;
    if (!writer) return {};
    const uint8_t* previous = nullptr;
    for (const Picture& p : pictures) {
        EXPECT_TRUE(writer->add(writer->encode(p.rgb.data(), previous), p.timeMs, &error)) << error;
        previous = p.rgb.data();
    }
    EXPECT_TRUE(writer->finish(endMs, &error)) << error;
    return ReadBytes(path);
}

// libwebp's animation encoder on the same pictures with the same frame settings.
std::string AnimEncoderFile(const std::vector<Picture>& pictures, uint64_t endMs) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    options.anim_params.loop_count = 0;
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(kWidth, kHeight, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.quality = host::kWebpCaptureQuality;
    config.method = host::kWebpCaptureMethod;
    for (const Picture& p : pictures) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = kWidth;
        picture.height = kHeight;
        WebPPictureImportRGB(&picture, p.rgb.data(), kWidth * 3);
        EXPECT_TRUE(
            WebPAnimEncoderAdd(encoder, &picture, static_cast<int>(p.timeMs), &config));
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, static_cast<int>(endMs), nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data)) << WebPAnimEncoderGetError(encoder);
    std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

struct Sequence {
    const char* name;
    std::vector<Picture> pictures;
    uint64_t endMs;
    // libwebp's animation encoder refuses a frame longer than 24 bits of milliseconds (the
    // capture used to fail there); the writer carries the time on in 1x1 transparent frames.
    bool animEncoderTakesIt = true;
};

std::vector<Sequence> Sequences() {
    std::vector<Sequence> s;
    // A square moving one pixel a frame: rectangles at odd and even corners.
    Sequence moving{"moving_square", {}, 0};
    for (int i = 0; i < 9; ++i) moving.pictures.push_back({Scene(3 + i, 5 + i / 2, 7, 200), uint64_t(i) * 30});
    moving.endMs = 9 * 30;
    s.push_back(moving);
    // The same picture three times in the middle and twice at the end.
    Sequence still{"repeated_pictures", {}, 0};
    const int xs[] = {2, 9, 9, 9, 20, 21, 21};
    for (int i = 0; i < 7; ++i) still.pictures.push_back({Scene(xs[i], 4, 6, 120), uint64_t(i) * 40 + 5});
    still.endMs = 7 * 40 + 25;
    s.push_back(still);
    // One pixel at an odd place changes.
    Sequence pixel{"one_pixel", {{Scene(0, 0, 0, 0), 0}, {Scene(17, 13, 1, 250), 20}}, 50};
    s.push_back(pixel);
    // Everything changes every frame.
    Sequence whole{"whole_picture", {}, 0};
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<uint8_t>(k * (i + 3) + i);
        whole.pictures.push_back({rgb, uint64_t(i) * 10});
    }
    whole.endMs = 45;
    s.push_back(whole);
    s.push_back({"one_frame", {{Scene(4, 4, 9, 77), 0}}, 100});
    // A picture shown longer than a frame's duration can say (24 bits of milliseconds).
    s.push_back({"long_last_frame", {{Scene(4, 4, 9, 77), 0}, {Scene(5, 4, 9, 77), 100}}, 40000000,
                 false});
    s.push_back({"long_gap", {{Scene(4, 4, 9, 77), 0}, {Scene(5, 4, 9, 77), 40000000}}, 40000100,
                 false});
    return s;
}

TEST(WebpAnimation, WritesWhatLibwebpsAnimationEncoderWrites) {
    for (const Sequence& s : Sequences()) {
        if (!s.animEncoderTakesIt) continue;
        TempDir dir;
        std::string ours = WriterFile(s.pictures, s.endMs, dir);
        std::string theirs = AnimEncoderFile(s.pictures, s.endMs);
        ASSERT_FALSE(ours.empty()) << s.name;
        EXPECT_EQ(ours.size(), theirs.size()) << s.name;
        EXPECT_TRUE(ours == theirs) << s.name << ": the files differ";
    }
}

TEST(WebpAnimation, ReadsBackAsThePicturesAtTheirTimes) {
    for (const Sequence& s : Sequences()) {
        TempDir dir;
        WriterFile(s.pictures, s.endMs, dir);
        hosttest::DecodedAnimation a = hosttest::DecodeAnimation(dir / "writer.webp");
        ASSERT_TRUE(a.ok) << s.name;
        ASSERT_FALSE(a.frames.empty()) << s.name;
        // Each decoded frame shows the picture of its start time, exactly; together they last
        // from the first picture to the end.
        for (const hosttest::DecodedFrame& f : a.frames) {
            const Picture* shown = &s.pictures.front();
            for (const Picture& p : s.pictures)
                if (p.timeMs - s.pictures.front().timeMs <= f.startMs) shown = &p;
            EXPECT_TRUE(f.rgb == shown->rgb) << s.name << " at " << f.startMs << " ms";
        }
        // One picture is written as a still image, which has no time.
        uint64_t end = s.pictures.size() == 1 ? 0 : s.endMs - s.pictures.front().timeMs;
        EXPECT_EQ(a.frames.back().endMs, end) << s.name;
    }
}

TEST(WebpAnimation, NoFrameIsAnError) {
    TempDir dir;
    std::string path = dir / "empty.webp", error;
    auto writer = host::OpenAnimation(path, kWidth, kHeight, &error);
    ASSERT_TRUE(writer) << error;
    EXPECT_FALSE(writer->finish(100, &error));
    EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
}

}  // namespace
