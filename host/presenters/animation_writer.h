// animation_writer.h - host side: an animated picture written frame by frame (GIF through
// giflib, lossless WebP through libwebp), each frame with its time.
//
// A frame goes in two steps: encode() makes it ready for the file (a GIF frame's palette and
// indices, a WebP frame's compressed rectangle), add() then writes it in its place. encode()
// needs nothing of the frames around it but the picture just before, so the capture encoder
// (capture_encoder.h) runs it for several frames at once on its workers; add() is called in
// order, from one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class AnimationWriter {
  public:
    // A picture made ready for the file by encode(); what it holds is the format's own.
    struct Frame {
        virtual ~Frame() = default;
    };

    virtual ~AnimationWriter() = default;
    // The width x height RGB888 picture, ready for the file; previous is the picture shown just
    // before it (null for the first, and ignored unless needsPrevious()). Touches nothing that
    // add() or finish() change: calls for different pictures may run at the same time. Null
    // when the picture cannot be encoded (no memory).
    virtual std::unique_ptr<Frame> encode(const uint8_t* rgb, const uint8_t* previous) const = 0;
    // Whether encode() looks at the picture before (WebP stores only what changed).
    virtual bool needsPrevious() const = 0;
    // In order: the encoded picture shown from timeMs (ms, rising) until the next one.
    virtual bool add(std::unique_ptr<Frame> frame, uint64_t timeMs, std::string* error) = 0;
    // The last picture shows until endMs; the file is complete afterwards.
    virtual bool finish(uint64_t endMs, std::string* error) = 0;
    // The shortest time a frame is shown: pictures closer together than that replace each other.
    virtual uint64_t shortestFrameMs() const = 0;
    // The file's name: known for sure once finish() has put it in place.
    virtual const std::string& path() const = 0;
};

// By path's extension: .gif or .webp. Null and a one-line error when it cannot be written. The
// file is complete under its name once finish() succeeds, and absent until then
// (output_file.h); a writer destroyed before leaves nothing.
std::unique_ptr<AnimationWriter> OpenAnimation(const std::string& path, int width, int height,
                                               std::string* error);
// dir/STEM-N.gif (or .webp, format "gif" or "webp") for the smallest N no file has: never over
// an earlier capture (output_file.h: OpenNumbered; path() after finish() says which N).
std::unique_ptr<AnimationWriter> OpenNumberedAnimation(const std::string& dir,
                                                       const std::string& stem,
                                                       const std::string& format, int width,
                                                       int height, std::string* error);

// Whether path names a format OpenAnimation writes.
bool IsAnimationFile(const std::string& path);

}  // namespace host
