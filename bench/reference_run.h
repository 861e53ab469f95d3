// reference_run.h - host side (benchmarks): one direct reference run: a scene drawn straight on
// Mesa, frame after frame, each frame read back into a screen-sized buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/reference_scenes.h"
#include "bench/reference_surface.h"

namespace velkar::bench {

enum class SceneKind { None, Triangle, Cube, Skybox };

// The reference scene of an app (velkar_01, velkar_02, velkar_03), or None.
SceneKind SceneOf(const std::string& appName);
const char* SceneName(SceneKind kind);

class ReferenceRun {
  public:
    // Make the surface, decode the scene's images from the app folder, start the scene and draw
    // and read back its first frame (the reference's start-up). False and an error if not.
    // naive: on ReferenceSurface::openNaive's surface instead, frames read back as RGBA and
    // left as GL reads them (the depth is then not used).
    bool start(SceneKind kind, const std::string& appDir, int width, int height, int depth,
               std::string* error, bool naive = false);
    // n more frames, each drawn, read back and turned top-down into a screen buffer; the time
    // spent turning rows is kept apart (topDownNs), so that one run gives both the bare read and
    // the read as a screen needs it.
    void frames(uint64_t n);
    uint64_t topDownNs() const { return topDownNs_; }
    // The last frame as a screen holds it: rows top-down, RGB565 words for a 16-bit screen.
    const std::vector<uint8_t>& screen() const { return surface_.screen(); }
    void stop();
    uint64_t framesDrawn() const { return drawn_; }
    std::string renderer() const { return surface_.renderer(); }

  private:
    void frame();

    SceneKind kind_ = SceneKind::None;
    ReferenceSurface surface_;
    std::vector<TextureImage> images_;
    TriangleScene triangle_;
    CubeScene cube_;
    SkyboxScene skybox_;
    uint64_t drawn_ = 0;
    bool naive_ = false;
    uint64_t topDownNs_ = 0;
};

}  // namespace velkar::bench
