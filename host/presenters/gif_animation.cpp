// gif_animation.cpp - plug-in side (velkar_capture.so): animated GIF through giflib, a median-cut
// palette per frame with ordered dithering, delays in hundredths of a second, looping for ever. A
// frame's palette and indices are its encoding (any thread); giflib's compression and the file
// come in add().
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <optional>
#include <vector>

#include "host/presenters/capture_plugin.h"
#include "host/presenters/animation_writer.h"
#include "host/presenters/color_quantizer.h"

namespace host {

namespace {

// Browsers show GIF delays under 2/100 s as 1/10 s: no frame is shorter than 20 ms.
constexpr uint64_t kShortestMs = 20;

struct GifFrame : AnimationWriter::Frame {
    std::vector<PaletteColor> palette;
    std::vector<uint8_t> indices;  // one a pixel, rows top-down
};

class GifAnimation : public AnimationWriter {
  public:
    GifAnimation(GifFileType* gif, std::unique_ptr<AnimationSink> file, int width, int height)
        : gif_(gif), file_(std::move(file)), width_(width), height_(height) {}
    ~GifAnimation() override {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }

    bool begin(std::string* error) {
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, width_, height_, 8, 0, nullptr) == GIF_ERROR)
            return fail(error);
        // NETSCAPE2.0: loop for ever.
        const unsigned char loop[3] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            return fail(error);
        return true;
    }

    // The palette (median cut) and the indices, dithered unless the palette is exact.
    std::unique_ptr<Frame> encode(const uint8_t* rgb, const uint8_t* previous) const override {
        (void)previous;  // every GIF frame is whole
        auto frame = std::make_unique<GifFrame>();
        size_t pixels = static_cast<size_t>(width_) * height_;
        frame->palette = MedianCutPalette(rgb, pixels, 256);
        bool exact = PaletteIsExact(rgb, pixels, frame->palette);
        frame->indices = MapToPalette(rgb, width_, height_, frame->palette, !exact);
        return frame;
    }
    bool needsPrevious() const override { return false; }

    bool add(std::unique_ptr<Frame> frame, uint64_t timeMs, std::string* error) override {
        if (!frame) {
            if (error) *error = "velkar: cannot write " + file_->path() + ": out of memory";
            return false;
        }
        if (pending_ && !write(timeMs, error)) return false;
        pending_.reset(static_cast<GifFrame*>(frame.release()));
        pendingMs_ = timeMs;
        return true;
    }

    bool finish(uint64_t endMs, std::string* error) override {
        if (!gif_) return true;
        if (pending_ && !write(std::max(endMs, pendingMs_ + kShortestMs), error))
            return false;
        int code = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(gif, &code) == GIF_ERROR) {
            if (error) *error = "velkar: cannot write " + file_->path() + ": " + GifErrorString(code);
            return false;
        }
        // giflib wrote and closed a descriptor of its own: the file is complete, into place.
        return file_->commit(error);
    }

    uint64_t shortestFrameMs() const override { return kShortestMs; }
    const std::string& path() const override { return file_->path(); }

  private:
    // The pending picture, shown until untilMs.
    bool write(uint64_t untilMs, std::string* error) {
        // Delays from the times rounded to 1/100 s, so that they add up to the run's time.
        uint64_t from = (pendingMs_ + 5) / 10, to = (untilMs + 5) / 10;
        uint64_t delay = std::max<uint64_t>(2, to > from ? to - from : 0);
        const std::vector<PaletteColor>& palette = pending_->palette;
        std::vector<uint8_t>& indices = pending_->indices;  // giflib takes its lines as non-const

        int bits = 1;
        while ((1 << bits) < static_cast<int>(palette.size())) ++bits;
        std::vector<GifColorType> colors(1u << bits, GifColorType{0, 0, 0});
        for (size_t i = 0; i < palette.size(); ++i)
            colors[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
        ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = static_cast<int>(std::min<uint64_t>(delay, 65535));
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        bool ok = map &&
                  EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_ERROR &&
                  EGifPutImageDesc(gif_, 0, 0, width_, height_, false, map) != GIF_ERROR;
        for (int y = 0; ok && y < height_; ++y)
            ok = EGifPutLine(gif_, indices.data() + static_cast<size_t>(y) * width_, width_) !=
                 GIF_ERROR;
        GifFreeMapObject(map);
        return ok || fail(error);
    }

    bool fail(std::string* error) {
        if (error)
            *error =
                "velkar: cannot write " + file_->path() + ": " + GifErrorString(gif_ ? gif_->Error : 0);
        return false;
    }

    GifFileType* gif_;
    std::unique_ptr<AnimationSink> file_;  // under its temporary name until finish()
    int width_, height_;
    std::unique_ptr<GifFrame> pending_;  // written once the next frame's time is known
    uint64_t pendingMs_ = 0;
};

}  // namespace

std::unique_ptr<AnimationWriter> OpenGifAnimation(std::unique_ptr<AnimationSink> file, int width,
                                                  int height, std::string* error) {
    // Made by the caller rather than by giflib, which would make it readable by its owner only;
    // giflib writes through a descriptor of its own and closes it, ours is closed by the commit.
    const std::string path = file->path();
    int fd = fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = "velkar: cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    int code = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &code);
    if (!gif) {
        ::close(fd);
        if (error) *error = "velkar: cannot write " + path + ": " + GifErrorString(code);
        return nullptr;
    }
    auto writer = std::make_unique<GifAnimation>(gif, std::move(file), width, height);
    if (!writer->begin(error)) return nullptr;
    return writer;
}

}  // namespace host
