// reference_surface.cpp - host side (benchmarks): the direct references' Mesa context.
#include "bench/reference_surface.h"

#include <EGL/eglext.h>
#include <GLES/glext.h>

#include <cstring>

#include "host/graphics/mesa_display.h"

namespace velkar::bench {

// Sets up an OpenGL ES 1.x context on a pbuffer, copies its frame into memory and turns the rows
// over. open() borrows the display shared with the host, while openNaive() starts one itself; both
// begin with close(), so a surface can be reopened. They fix the size, the read flags and two
// equal buffers, which readBack() and then rowsTopDown() rely on. open_ and naive_ record what
// close() has to give back, and a failure once the display is up goes through it too.
bool ReferenceSurface::open(int width, int height, int depth, std::string* error) {
    close();
    auto fail = [&](const char* what) {
        if (error) *error = std::string("velkar_bench: ") + what;
        close();
        return false;
    };
    if (!host::AcquireMesaDisplay(&display_, error)) {
        display_ = EGL_NO_DISPLAY;
        return false;
    }
    // Set as soon as the display is held, so that each fail() below releases it through close().
    open_ = true;
    EGLConfig config = host::PreferredMesaConfig(depth);
    if (!config) return fail("Mesa offers no config for the screen depth");
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) return fail("cannot make a pbuffer of the screen's size");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
    if (context_ == EGL_NO_CONTEXT) return fail("cannot make an OpenGL ES 1.x context");
    if (!eglMakeCurrent(display_, surface_, surface_, context_))
        return fail("cannot make the reference context current");
    width_ = width;
    height_ = height;
    // The read the host makes at a swap: RGB565 words from a 5-6-5 surface for a 16-bit screen,
    // RGBA bytes otherwise.
    GLint format = 0, type = 0;
    // The answer depends on the current framebuffer, so the query must follow eglMakeCurrent.
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT_OES, &format);
    glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE_OES, &type);
    rgb565_ = depth == 16 && format == GL_RGB && type == GL_UNSIGNED_SHORT_5_6_5;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    bgra_ = depth == 32 && extensions && std::strstr(extensions, "GL_EXT_read_format_bgra");
    // GL pads rows to 4 bytes by default: a 5-6-5 row of 3 pixels is 6 bytes but would take 8, so
    // later rows would run past the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * (rgb565_ ? 2 : 4), 0);
    screen_.assign(pixels_.size(), 0);
    return true;
}

bool ReferenceSurface::openNaive(int width, int height, std::string* error) {
    close();
    auto fail = [&](const char* what) {
        if (error) *error = std::string("velkar_bench: ") + what;
        close();
        return false;
    };
    display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
        return fail("Mesa's surfaceless EGL is not available");
    open_ = true;
    naive_ = true;
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT, EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT, EGL_DEPTH_SIZE, 1, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed without a match, so the count is checked as well.
    if (!eglChooseConfig(display_, wanted, &config, 1, &count) || count < 1)
        return fail("Mesa offers no OpenGL ES 1.x pbuffer config with a depth buffer");
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, size);
    if (surface_ == EGL_NO_SURFACE) return fail("cannot make a pbuffer of the screen's size");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
    if (context_ == EGL_NO_CONTEXT) return fail("cannot make an OpenGL ES 1.x context");
    if (!eglMakeCurrent(display_, surface_, surface_, context_))
        return fail("cannot make the direct program's context current");
    width_ = width;
    height_ = height;
    // close() keeps these flags, so values from an earlier open() are cleared here; readBack()
    // then takes the RGBA path, which the 4 bytes per pixel below are sized for.
    rgb565_ = bgra_ = false;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    screen_.assign(pixels_.size(), 0);
    return true;
}

// Does nothing when not open, so repeated calls are harmless. The size and both buffers are kept,
// so the last frame stays readable.
void ReferenceSurface::close() {
    if (!open_) return;
    // EGL only marks a current context or surface for deletion, so both are let go before they are
    // destroyed.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    context_ = EGL_NO_CONTEXT;
    surface_ = EGL_NO_SURFACE;
    if (naive_)
        eglTerminate(display_);
    else
        host::ReleaseMesaDisplay();
    display_ = EGL_NO_DISPLAY;
    open_ = false;
    naive_ = false;
}

void ReferenceSurface::readBack() {
    if (rgb565_)
        glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, pixels_.data());
    else if (bgra_)
        glReadPixels(0, 0, width_, height_, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels_.data());
    else
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

// Screen row y comes from row height_ - 1 - y: with 3 rows, the first is copied from row 2. Needs
// a successful open first, since height_ starts at 0 and is the divisor.
void ReferenceSurface::rowsTopDown() {
    size_t row = pixels_.size() / static_cast<size_t>(height_);
    for (int y = 0; y < height_; ++y)
        std::memcpy(screen_.data() + static_cast<size_t>(y) * row,
                    pixels_.data() + static_cast<size_t>(height_ - 1 - y) * row, row);
}

std::string ReferenceSurface::renderer() const {
    if (!open_) return "";
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return text(GL_RENDERER) + ", " + text(GL_VERSION);
}

}  // namespace velkar::bench
