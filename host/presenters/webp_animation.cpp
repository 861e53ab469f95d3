// webp_animation.cpp - plug-in side (velkar_capture.so): lossless animated WebP through libwebp's
// encoder and muxer.
//
// Each frame after the first stores only the rectangle that changed since the picture before
// it (its corner on even coordinates, as WebP stores offsets halved), blended over that picture
// with the unchanged pixels inside the rectangle left transparent; a picture identical to the
// one before stores nothing and lengthens it. That is the choice libwebp's own animation
// encoder (WebPAnimEncoder, lossless, keyframes off) makes for these opaque pictures, byte for
// byte (a test compares the two), but here a frame depends only on itself and the picture
// before it, so frames are encoded on several threads at once; the muxer assembles them at the
// end. Lossless, quality 75 at method 1.
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/presenters/capture_plugin.h"
#include "host/presenters/webp_animation.h"

namespace host {

namespace {

constexpr uint64_t kShortestMs = 10;
// A frame's duration is 24 bits: a longer one goes on in 1x1 transparent frames.
constexpr uint64_t kLongestDurationMs = (1u << 24) - 1;

struct WebpFrame : AnimationWriter::Frame {
    std::vector<uint8_t> bitstream;  // the lossless image of the rectangle (RIFF, VP8L)
    int x = 0, y = 0;
    bool blend = false;  // over the picture before (its transparent pixels show that one)
    bool unchanged = false;  // the same picture as before: nothing to store
};

// The rectangle where rgb differs from previous, its corner moved to even coordinates; false
// when they are the same.
bool ChangedRectangle(const uint8_t* rgb, const uint8_t* previous, int width, int height,
                      int* x0, int* y0, int* x1, int* y1) {
    int left = width, top = height, right = 0, bottom = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = rgb + static_cast<size_t>(y) * width * 3;
        const uint8_t* b = previous + static_cast<size_t>(y) * width * 3;
        if (std::memcmp(a, b, static_cast<size_t>(width) * 3) == 0) continue;
        int first = 0, last = width - 1;
        while (std::memcmp(a + first * 3, b + first * 3, 3) == 0) ++first;
        while (std::memcmp(a + last * 3, b + last * 3, 3) == 0) --last;
        left = std::min(left, first);
        right = std::max(right, last + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (right <= left) return false;
    *x0 = left & ~1;
    *y0 = top & ~1;
    *x1 = right;
    *y1 = bottom;
    return true;
}

// The lossless WebP of a width x height ARGB picture, or empty.
std::vector<uint8_t> EncodeLossless(const WebPConfig& config, const uint32_t* argb, int width,
                                    int height) {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return {};
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter memory;
    WebPMemoryWriterInit(&memory);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &memory;
    std::vector<uint8_t> out;
    if (WebPPictureAlloc(&picture)) {
        for (int y = 0; y < height; ++y)
            std::memcpy(picture.argb + static_cast<size_t>(y) * picture.argb_stride,
                        argb + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
        if (WebPEncode(&config, &picture)) out.assign(memory.mem, memory.mem + memory.size);
    }
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&memory);
    return out;
}

class WebpAnimation : public AnimationWriter {
  public:
    WebpAnimation(std::unique_ptr<AnimationSink> file, int width, int height)
        : file_(std::move(file)), width_(width), height_(height) {
        WebPConfigInit(&config_);
        config_.lossless = 1;
        // Method 1 compresses these pictures within 1.5 % of method 4's size in a third to a
        // quarter of the time (BENCHMARKS.md, "Captures").
        config_.quality = kWebpCaptureQuality;
        config_.method = kWebpCaptureMethod;
    }

    std::unique_ptr<Frame> encode(const uint8_t* rgb, const uint8_t* previous) const override {
        auto frame = std::make_unique<WebpFrame>();
        int x0 = 0, y0 = 0, x1 = width_, y1 = height_;
        if (previous && !ChangedRectangle(rgb, previous, width_, height_, &x0, &y0, &x1, &y1)) {
            frame->unchanged = true;
            return frame;
        }
        frame->x = x0;
        frame->y = y0;
        frame->blend = previous != nullptr;
        int w = x1 - x0, h = y1 - y0;
        std::vector<uint32_t> argb(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t at = (static_cast<size_t>(y0 + y) * width_ + (x0 + x)) * 3;
                const uint8_t* p = rgb + at;
                bool same = previous && std::memcmp(p, previous + at, 3) == 0;
                argb[static_cast<size_t>(y) * w + x] =
                    same ? 0u
                         : 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        frame->bitstream = EncodeLossless(config_, argb.data(), w, h);
        if (frame->bitstream.empty()) return nullptr;
        return frame;
    }
    bool needsPrevious() const override { return true; }

    bool add(std::unique_ptr<Frame> frame, uint64_t timeMs, std::string* error) override {
        if (!frame) return fail("a frame could not be encoded", error);
        auto* webp = static_cast<WebpFrame*>(frame.get());
        // The first picture is stored whatever it is: there is none before it to go on showing.
        if (!webp->unchanged || frames_.empty()) {
            frame.release();
            frames_.push_back({std::unique_ptr<WebpFrame>(webp), timeMs});
        }
        lastMs_ = timeMs;
        return true;
    }

    bool finish(uint64_t endMs, std::string* error) override {
        if (finished_) return true;
        finished_ = true;
        if (frames_.empty()) return fail("ERROR: No frames to assemble.", error);  // libwebp's words, as before
        uint64_t end = std::max(endMs, lastMs_ + kShortestMs);
        WebPMux* mux = WebPMuxNew();
        if (!mux) return fail("out of memory", error);
        bool ok = true;
        for (size_t i = 0; ok && i < frames_.size(); ++i) {
            uint64_t until = i + 1 < frames_.size() ? frames_[i + 1].startMs : end;
            uint64_t duration = until - frames_[i].startMs;
            const WebpFrame& f = *frames_[i].frame;
            ok = push(mux, f.bitstream, f.x, f.y, f.blend, std::min(duration, kLongestDurationMs - 1));
            for (uint64_t left = duration - std::min(duration, kLongestDurationMs - 1); ok && left > 0;) {
                uint64_t part = std::min(left, kLongestDurationMs - 1);
                ok = pushTransparentPixel(mux, part);
                left -= part;
            }
        }
        WebPMuxAnimParams params;
        params.bgcolor = 0xFFFFFFFF;  // white, libwebp's default
        params.loop_count = 0;        // for ever
        WebPData data;
        WebPDataInit(&data);
        ok = ok && WebPMuxSetCanvasSize(mux, width_, height_) == WEBP_MUX_OK &&
             WebPMuxSetAnimationParams(mux, &params) == WEBP_MUX_OK &&
             WebPMuxAssemble(mux, &data) == WEBP_MUX_OK;
        WebPMuxDelete(mux);
        frames_.clear();
        if (!ok) {
            WebPDataClear(&data);
            return fail("the frames could not be put together", error);
        }
        ok = file_->write(data.bytes, data.size);
        WebPDataClear(&data);
        return file_->commit(error) && ok;
    }

    uint64_t shortestFrameMs() const override { return kShortestMs; }
    const std::string& path() const override { return file_->path(); }

  private:
    struct Timed {
        std::unique_ptr<WebpFrame> frame;
        uint64_t startMs;
    };

    static bool push(WebPMux* mux, const std::vector<uint8_t>& bitstream, int x, int y,
                     bool blend, uint64_t durationMs) {
        WebPMuxFrameInfo info;
        std::memset(&info, 0, sizeof info);
        info.bitstream.bytes = bitstream.data();
        info.bitstream.size = bitstream.size();
        info.x_offset = x;
        info.y_offset = y;
        info.duration = static_cast<int>(durationMs);
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        return WebPMuxPushFrame(mux, &info, 1) == WEBP_MUX_OK;
    }

    // A frame that changes nothing (one transparent pixel, blended), to carry more time.
    bool pushTransparentPixel(WebPMux* mux, uint64_t durationMs) {
        if (transparentPixel_.empty()) {
            const uint32_t clear = 0;
            transparentPixel_ = EncodeLossless(config_, &clear, 1, 1);
            if (transparentPixel_.empty()) return false;
        }
        return push(mux, transparentPixel_, 0, 0, true, durationMs);
    }

    bool fail(const std::string& what, std::string* error) {
        if (error) *error = "velkar: cannot write " + file_->path() + ": " + what;
        return false;
    }

    WebPConfig config_;
    std::unique_ptr<AnimationSink> file_;  // under its temporary name until finish()
    int width_, height_;
    std::vector<Timed> frames_;  // encoded, with their times, until the file is assembled
    std::vector<uint8_t> transparentPixel_;
    uint64_t lastMs_ = 0;
    bool finished_ = false;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenWebpAnimation(std::unique_ptr<AnimationSink> file, int width,
                                                   int height, std::string* error) {
    // The file is made by the caller at the start, so that a name that cannot be written is
    // said at once; the picture is written into it when the animation is assembled.
    if (width <= 0 || height <= 0 || width > 16383 || height > 16383) {
        if (error)
            *error = "velkar: cannot write " + file->path() + ": the WebP encoder would not start";
        return nullptr;
    }
    return std::make_unique<WebpAnimation>(std::move(file), width, height);
}

}  // namespace host
