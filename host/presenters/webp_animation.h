// webp_animation.h - plug-in side (velkar_capture.so): the effort the lossless WebP animation
// writer (capture_plugin.h: OpenWebpAnimation) encodes at.
#pragma once

namespace host {

// libwebp's quality and method for every frame; with lossless they choose the effort spent,
// not what is lost.
constexpr int kWebpCaptureQuality = 75;
constexpr int kWebpCaptureMethod = 1;

}  // namespace host
