// reference_run.cpp - host side (benchmarks): the direct reference's start-up and frame loop.
#include "bench/reference_run.h"

#include "bench/measure.h"
#include "bench/reference_assets.h"

namespace velkar::bench {

// Runs one reference scene: start() loads its images, opens a surface and draws the first frame,
// and frames() draws more, reading each one back. kind_ steers the whole run: frame() and stop()
// switch on it, and None means that nothing is running, so both then do nothing.
SceneKind SceneOf(const std::string& appName) {
    if (appName == "velkar_01") return SceneKind::Triangle;
    if (appName == "velkar_02") return SceneKind::Cube;
    if (appName == "velkar_03") return SceneKind::Skybox;
    return SceneKind::None;
}

const char* SceneName(SceneKind kind) {
    switch (kind) {
    case SceneKind::Triangle:
        return "triangle";
    case SceneKind::Cube:
        return "cube";
    case SceneKind::Skybox:
        return "skybox";
    default:
        return "none";
    }
}

bool ReferenceRun::start(SceneKind kind, const std::string& appDir, int width, int height,
                         int depth, std::string* error, bool naive) {
    stop();
    if (kind == SceneKind::None) {
        if (error) *error = "velkar_bench: no direct reference for this app";
        return false;
    }
    // Images are decoded before the surface is opened, so an unreadable file fails without one.
    if (kind == SceneKind::Cube && !LoadCubeImages(appDir, &images_, error)) return false;
    if (kind == SceneKind::Skybox && !LoadSkyboxImages(appDir, &images_, error)) return false;
    if (!(naive ? surface_.openNaive(width, height, error)
                : surface_.open(width, height, depth, error)))
        return false;
    // Set only once the surface is open, so a failed start leaves kind_ at None.
    kind_ = kind;
    naive_ = naive;
    DirectGL gl;
    switch (kind) {
    case SceneKind::Triangle:
        triangle_.start(gl, width, height);
        break;
    case SceneKind::Cube:
        cube_.start(gl, width, height, images_);
        break;
    case SceneKind::Skybox:
        skybox_.start(gl, width, height, images_);
        break;
    default:
        break;
    }
    // The first frame belongs to start-up, so framesDrawn() is already 1 when start() returns.
    frame();
    return true;
}

void ReferenceRun::frame() {
    DirectGL gl;
    switch (kind_) {
    case SceneKind::Triangle:
        triangle_.frame(gl);
        break;
    case SceneKind::Cube:
        cube_.frame(gl);
        break;
    case SceneKind::Skybox:
        skybox_.frame(gl);
        break;
    default:
        return;
    }
    surface_.readBack();
    // Naive frames stay in the order GL reads them, so topDownNs_ remains 0 for such a run.
    if (naive_) {
        ++drawn_;
        return;
    }
    uint64_t t0 = WallNs();
    surface_.rowsTopDown();
    // The frame drawn by start() is counted here too; to time a later batch, take the difference
    // of topDownNs() across it.
    topDownNs_ += WallNs() - t0;
    ++drawn_;
}

void ReferenceRun::frames(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) frame();
}

void ReferenceRun::stop() {
    if (kind_ == SceneKind::None) return;
    DirectGL gl;
    // Deleting textures needs a current GL context, so the scenes let go of theirs before the
    // surface closes.
    if (kind_ == SceneKind::Cube) cube_.stop(gl);
    if (kind_ == SceneKind::Skybox) skybox_.stop(gl);
    surface_.close();
    images_.clear();
    kind_ = SceneKind::None;
    drawn_ = 0;
    topDownNs_ = 0;
}

}  // namespace velkar::bench
