// animation_writer.h - host side: an animated picture written frame by frame (GIF through
// giflib, lossless WebP through libwebp's animation encoder), each frame with its time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class AnimationWriter {
  public:
    virtual ~AnimationWriter() = default;
    // A width x height RGB888 picture shown from timeMs (ms, rising) until the next one.
    virtual bool add(const uint8_t* rgb, uint64_t timeMs, std::string* error) = 0;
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
