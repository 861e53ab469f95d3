// webp_animation.cpp - host side: lossless animated WebP through libwebp's WebPAnimEncoder.
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/platform/output_file.h"
#include "host/presenters/animation_writer.h"

namespace host {

namespace {

constexpr uint64_t kShortestMs = 10;

class WebpAnimation : public AnimationWriter {
  public:
    WebpAnimation(WebPAnimEncoder* encoder, OutputFile file, int width, int height)
        : encoder_(encoder), file_(std::move(file)), width_(width),
          height_(height) {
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
        ok = file_.write(data.bytes, data.size);
        WebPDataClear(&data);
        WebPAnimEncoderDelete(encoder_);
        encoder_ = nullptr;
        return file_.commit(error) && ok;
    }

    uint64_t shortestFrameMs() const override { return kShortestMs; }
    const std::string& path() const override { return file_.path(); }

  private:
    bool fail(const std::string& what, std::string* error) {
        if (error) *error = "velkar: cannot write " + file_.path() + ": " + what;
        return false;
    }

    WebPAnimEncoder* encoder_;
    WebPConfig config_;
    OutputFile file_;  // under its temporary name until finish()
    int width_, height_;
    uint64_t lastMs_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenWebpAnimation(OutputFile file, int width, int height,
                                                   std::string* error) {
    // The file is made by the caller at the start, so that a name that cannot be written is
    // said at once; the picture is written into it when the animation is assembled.
    const std::string path = file.path();
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) return nullptr;
    options.anim_params.loop_count = 0;  // for ever
    options.allow_mixed = 0;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    if (!encoder) {
        if (error) *error = "velkar: cannot write " + path + ": the WebP encoder would not start";
        return nullptr;
    }
    return std::make_unique<WebpAnimation>(encoder, std::move(file), width, height);
}

}  // namespace host
