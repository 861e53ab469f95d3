// reference_surface.h - host side (benchmarks): a Mesa context on a screen-sized surface, with
// no host session and no module: what the direct references draw on.
//
// The surface is the one the host gives an applet: Mesa's surfaceless display, the config the
// host prefers for the screen depth, a pbuffer of the screen's size. readBack() reads the frame
// into a screen-sized buffer with the read the host makes at every swap (RGB565 where the surface
// and the screen are 5-6-5, BGRA for a 32-bit screen where GL offers it, RGBA otherwise);
// rowsTopDown() then turns the rows the right way up, as the host must for its screen bitmap.
// Mesa's connection is shared with the host (one per process), so no session may be running while a
// reference surface is current: the benchmarks run them one after the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace velkar::bench {

class ReferenceSurface {
  public:
    ReferenceSurface() = default;
    ~ReferenceSurface() { close(); }
    ReferenceSurface(const ReferenceSurface&) = delete;
    ReferenceSurface& operator=(const ReferenceSurface&) = delete;

    // Make the context current on a width x height surface; false and a one-line error if not.
    bool open(int width, int height, int depth, std::string* error);
    // What a program calling Mesa directly gets without tuning: its own surfaceless display
    // (llvmpipe's threads as LP_NUM_THREADS says, Mesa's default when unset), the first config
    // Mesa offers for OpenGL ES 1.x pbuffers with a depth buffer, RGBA reads. For a process of
    // its own: the host's display must not be up.
    bool openNaive(int width, int height, std::string* error);
    void close();
    // glReadPixels of the whole surface into the screen-sized buffer (rows bottom-up, as GL
    // reads them).
    void readBack();
    // The rows of the last read copied top-down into a second screen-sized buffer: what the host
    // also does to put a frame on the screen bitmap.
    void rowsTopDown();
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const std::vector<uint8_t>& screen() const { return screen_; }
    // GL_RENDERER and GL_VERSION of the context, for the report.
    std::string renderer() const;

  private:
    bool open_ = false;
    bool naive_ = false;
    int width_ = 0;
    int height_ = 0;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool rgb565_ = false;
    bool bgra_ = false;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> screen_;
};

}  // namespace velkar::bench
