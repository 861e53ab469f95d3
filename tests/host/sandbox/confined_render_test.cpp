// confined_render_test.cpp - test side: llvmpipe draws in a confined process. Mesa's display is
// initialised between the two steps, as the applet process does; the context, whose creation
// starts llvmpipe's rasteriser threads, is made after confinement, under the filter.
#include <EGL/egl.h>
#include <GLES/gl.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host/graphics/mesa_display.h"
#include "host/sandbox/child_steps.h"
#include "sandbox_fixture.h"

namespace {

using sandboxtest::ChildChecks;

// Lists /proc/self/task, where Linux keeps one directory per thread, so the result covers threads
// started inside libraries too. Names with a leading dot are left out, which drops . and .. from
// the count; a folder that can't be opened gives 0.
int ThreadCount() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

// Red clear, a green triangle over the lower-left half; the colour at (x, y).
void Draw(const ChildChecks& checks, int size) {
    EGLDisplay display = host::MesaDisplay();
    EGLConfig config = host::PreferredMesaConfig(32);
    checks.expect(config != nullptr, "a config");
    const EGLint surfaceAttribs[] = {EGL_WIDTH, size, EGL_HEIGHT, size, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    checks.expect(surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT,
                  "surface and context made, EGL error " + std::to_string(eglGetError()));
    checks.expect(eglMakeCurrent(display, surface, surface, context) == EGL_TRUE, "made current");
    glViewport(0, 0, size, size);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Corners (-1,-1), (1,-1) and (-1,1) in clip space: no matrix is set, so the default identity
    // leaves them as they are and the long edge runs from the lower right corner to the upper
    // left.
    const GLfloat triangle[] = {-1, -1, 1, -1, -1, 1};
    glColor4f(0, 1, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, triangle);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<unsigned char> pixels(static_cast<size_t>(size * size * 4));
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    checks.expect(glGetError() == GL_NO_ERROR, "no GL error");
    // glReadPixels puts the bottom row first, so y counts upwards as it does in GL. With size 64,
    // at(2, 2) starts at byte (2 * 64 + 2) * 4 = 520; alpha is left out of the text.
    auto at = [&](int x, int y) {
        const unsigned char* p = &pixels[static_cast<size_t>((y * size + x) * 4)];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };
    // For size 64 the two samples are (2, 2) and (61, 61), both far from the diagonal edge, so how
    // that edge is rasterised can't change the answer.
    checks.expect(at(2, 2) == "0,255,0", "inside the triangle: " + at(2, 2));
    checks.expect(at(size - 3, size - 3) == "255,0,0", "outside it: " + at(size - 3, size - 3));
    // The context is released first, since EGL puts off destroying one that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
}

TEST(ConfinedRender, LlvmpipeDrawsWithItsThreadsUnderTheFilter) {
    sandboxtest::SandboxFolders folders;
    constexpr int kWorkers = 2;
    auto result = sandboxtest::RunChild(true, [&](const ChildChecks& checks) {
        host::sandbox::ChildPlan plan = folders.plan(checks.reportFd(), checks.outputFd());
        plan.renderThreads = kWorkers;
        host::sandbox::ChildHooks hooks;
        hooks.initialiseDisplay = [](std::string* error) {
            EGLDisplay display;
            return host::AcquireMesaDisplay(&display, error);
        };
        host::sandbox::PreparedChild prepared;
        host::sandbox::Protections applied;
        std::string error;
        if (!host::sandbox::StartConfinedChild(plan, hooks, &prepared, &applied, &error))
            return checks.fail(error);
        checks.expect(applied.seccomp && applied.landlockAbi > 0, "confined");
        checks.expect(host::MesaRenderThreads() == kWorkers,
                      "llvmpipe started with " + std::to_string(host::MesaRenderThreads()));
        // Counted before Draw makes the context. The second count comes after Draw has destroyed
        // it, so the workers must outlive the context to be seen; >= leaves room for other threads
        // a library may start.
        int before = ThreadCount();
        Draw(checks, 64);
        checks.expect(ThreadCount() >= before + kWorkers,
                      "rasteriser threads started after confinement: " + std::to_string(before) +
                          " then " + std::to_string(ThreadCount()));
    });
    EXPECT_EQ(result.problems(), "");
}

}  // namespace
