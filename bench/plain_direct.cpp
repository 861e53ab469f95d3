// plain_direct.cpp - benchmark side: the plainest direct Mesa program, for whole-process
// start-up figures (BENCHMARKS.md, "Start-up, whole processes").
//
//   velkar_plain_direct [WIDTH HEIGHT]
//
// What anyone would write to draw one frame with OpenGL ES 1.x and read it back: Mesa's
// surfaceless display, the first config that renders ES 1.x, a pbuffer of the screen's size, a
// cleared frame with one coloured triangle, glReadPixels, exit. It links libEGL and
// libGLESv1_CM alone, and reads no file (velkar_bench --naive-direct also decodes and uploads
// the skybox's faces). Exit status 1 and one line when a step fails.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

int Fail(const char* step) {
    std::fprintf(stderr, "velkar_plain_direct: %s failed (EGL error 0x%x)\n", step, eglGetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int width = argc > 2 ? std::atoi(argv[1]) : 176, height = argc > 2 ? std::atoi(argv[2]) : 220;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: velkar_plain_direct [WIDTH HEIGHT]\n");
        return 2;
    }
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) return Fail("eglGetPlatformDisplayEXT");
    EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return Fail("eglInitialize");
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_ES_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count < 1)
        return Fail("eglChooseConfig");
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface == EGL_NO_SURFACE) return Fail("eglCreatePbufferSurface");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return Fail("eglBindAPI");
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (context == EGL_NO_CONTEXT) return Fail("eglCreateContext");
    if (!eglMakeCurrent(display, surface, surface, context)) return Fail("eglMakeCurrent");

    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLfloat vertices[] = {-0.8f, -0.8f, 0.8f, -0.8f, 0.0f, 0.8f};
    const GLubyte colours[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) return Fail("glReadPixels");
    // The triangle's middle is drawn: the frame is real.
    const unsigned char* middle =
        &pixels[(static_cast<size_t>(height / 2) * width + width / 2) * 4];
    if (middle[0] == 0 && middle[1] == 0) return Fail("the triangle");
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(display);
    return 0;
}
