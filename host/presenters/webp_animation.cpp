// webp_animation.cpp - host side: lossless animated WebP through libwebp's WebPAnimEncoder.
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/presenters/animation_writer.h"

namespace host {

namespace {

constexpr uint64_t kShortestMs = 10;

class WebpAnimation : public AnimationWriter {
  public:
    WebpAnimation(WebPAnimEncoder* encoder, std::string path, int width, int height)
        : encoder_(encoder), path_(std::move(path)), width_(width), height_(height) {
        WebPConfigInit(&config_);
        config_.lossless = 1;
        config_.quality = 75;  // with lossless: effort, not loss
        config_.method = 4;
    }
    ~WebpAnimation() override {
        if (encoder_) WebPAnimEncoderDelete(encoder_);
    }

    bool add(const uint8_t* rgb, uint64_t timeMs, std::string* error) override {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) return fail("cannot start a frame", error);
        picture.use_argb = 1;
        picture.width = width_;
        picture.height = height_;
        bool ok = WebPPictureImportRGB(&picture, rgb, width_ * 3) &&
                  WebPAnimEncoderAdd(encoder_, &picture, static_cast<int>(timeMs), &config_);
        WebPPictureFree(&picture);
        lastMs_ = timeMs;
        return ok || fail(WebPAnimEncoderGetError(encoder_), error);
    }

    bool finish(uint64_t endMs, std::string* error) override {
        if (!encoder_) return true;
        uint64_t end = std::max(endMs, lastMs_ + kShortestMs);
        WebPData data;
        WebPDataInit(&data);
        bool ok = WebPAnimEncoderAdd(encoder_, nullptr, static_cast<int>(end), nullptr) &&
                  WebPAnimEncoderAssemble(encoder_, &data);
        if (!ok) {
            fail(WebPAnimEncoderGetError(encoder_), error);
            WebPDataClear(&data);
            return false;
        }
        FILE* f = std::fopen(path_.c_str(), "wb");
        ok = f && std::fwrite(data.bytes, 1, data.size, f) == data.size;
        if (f && std::fclose(f) != 0) ok = false;
        WebPDataClear(&data);
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        return ok || fail("the file could not be written", error);
    }

    uint64_t shortestFrameMs() const override { return kShortestMs; }

  private:
    bool fail(const std::string& what, std::string* error) {
        if (error) *error = "velkar: cannot write " + path_ + ": " + what;
        return false;
    }

    WebPAnimEncoder* encoder_;
    WebPConfig config_;
    std::string path_;
    int width_, height_;
    uint64_t lastMs_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenWebpAnimation(const std::string& path, int width, int height,
                                                   std::string* error) {
    // Check the file can be made now rather than at the end of the run.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "velkar: cannot write " + path;
        return nullptr;
    }
    std::fclose(f);
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return nullptr;
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) {
        if (error) *error = "velkar: cannot write " + path + ": the WebP encoder would not start";
        return nullptr;
    }
    return std::make_unique<WebpAnimation>(encoder, path, width, height);
}

}  // namespace host
