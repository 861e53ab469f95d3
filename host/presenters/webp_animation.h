// webp_animation.h - host side: the lossless WebP animation writer and the effort it encodes at.
#pragma once

#include <memory>
#include <string>

#include "host/presenters/animation_writer.h"

namespace host {

// libwebp's quality and method for every frame; with lossless they choose the effort spent,
// not what is lost.
constexpr int kWebpCaptureQuality = 75;
constexpr int kWebpCaptureMethod = 1;

std::unique_ptr<AnimationWriter> OpenWebpAnimation(const std::string& path, int width, int height,
                                                   std::string* error);

}  // namespace host
