// webp_animation.h - host side: the lossless WebP animation writer and the effort it encodes at.
#pragma once

#include <memory>
#include <string>

#include "host/platform/output_file.h"
#include "host/presenters/animation_writer.h"

namespace host {

// libwebp's quality and method for every frame; with lossless they choose the effort spent,
// not what is lost.
constexpr int kWebpCaptureQuality = 75;
constexpr int kWebpCaptureMethod = 1;

// Into file (OutputFile: complete under its name once finish() succeeds).
std::unique_ptr<AnimationWriter> OpenWebpAnimation(OutputFile file, int width, int height,
                                                   std::string* error);

}  // namespace host
