// mesa_display.cpp - host side: the Mesa connection and the ranking of its configs.
#include "host/graphics/mesa_display.h"

#include <EGL/eglext.h>
#include <algorithm>

#include "host/graphics/render_threads.h"

namespace host {

namespace {

struct MesaConnection {
    int users = 0;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<EGLConfig> configs;  // OpenGL ES 1.x and pbuffer capable, in Mesa's order
    int renderThreads = -1;          // LP_NUM_THREADS as Mesa started with it
};

MesaConnection& Mesa() {
    static MesaConnection connection;
    return connection;
}

thread_local const void* tBindingOwner = nullptr;

EGLint ConfigAttrib(EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(Mesa().display, config, attribute, &value);
    return value;
}

// How well a config suits a screen; lower is better, -1 for unusable (no depth buffer).
int ConfigCost(EGLConfig config, int depth, BufferBits wanted) {
    EGLint r = ConfigAttrib(config, EGL_RED_SIZE), g = ConfigAttrib(config, EGL_GREEN_SIZE),
           b = ConfigAttrib(config, EGL_BLUE_SIZE), a = ConfigAttrib(config, EGL_ALPHA_SIZE),
           z = ConfigAttrib(config, EGL_DEPTH_SIZE), st = ConfigAttrib(config, EGL_STENCIL_SIZE),
           ms = ConfigAttrib(config, EGL_SAMPLES);
    if (z <= 0) return -1;
    bool exact = depth == 16 ? (r == 5 && g == 6 && b == 5) : (r == 8 && g == 8 && b == 8);
    int cost = exact ? 0 : 1000;
    cost += a ? 100 : 0;
    cost += st ? 10 : 0;
    cost += ms ? 50 : 0;
    cost += (depth == 16 ? (z != 16) : (z != 24)) ? 1 : 0;
    // Fewer bits than the handset has: the last resort.
    if (a < wanted.alpha || z < wanted.depth || st < wanted.stencil) cost += 100000;
    return cost;
}

}  // namespace

bool AcquireMesaDisplay(EGLDisplay* display, std::string* error) {
    MesaConnection& m = Mesa();
    if (m.display == EGL_NO_DISPLAY) {
        // llvmpipe's threads are fixed from here on: chosen now for the screen (a value the
        // user set is kept).
        m.renderThreads = ApplyRenderThreads();
        EGLDisplay d =
            eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) {
            if (error)
                *error =
                    "velkar: Mesa's surfaceless EGL is not available; install libegl-mesa0 and "
                    "libgl1-mesa-dri";
            return false;
        }
        EGLint total = 0;
        eglGetConfigs(d, nullptr, 0, &total);
        std::vector<EGLConfig> all(static_cast<size_t>(std::max(total, 0)));
        eglGetConfigs(d, all.data(), total, &total);
        m.display = d;
        m.configs.clear();
        for (EGLint i = 0; i < total; ++i) {
            EGLConfig c = all[static_cast<size_t>(i)];
            if ((ConfigAttrib(c, EGL_RENDERABLE_TYPE) & EGL_OPENGL_ES_BIT) &&
                (ConfigAttrib(c, EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT))
                m.configs.push_back(c);
        }
        if (m.configs.empty() || !PreferredMesaConfig(16)) {
            eglTerminate(d);
            m.display = EGL_NO_DISPLAY;
            m.configs.clear();
            if (error) *error = "velkar: Mesa offers no OpenGL ES 1.x config with a depth buffer";
            return false;
        }
    }
    ++m.users;
    *display = m.display;
    return true;
}

// The display stays initialised for the rest of the process once made: Mesa gives some of its
// memory back only at exit (each terminate and initialise would lose a little, and cost a new
// llvmpipe start-up), and what the sessions made on it is destroyed as each one ends.
void ReleaseMesaDisplay() {
    MesaConnection& m = Mesa();
    if (m.users == 0 || --m.users > 0) return;
    eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tBindingOwner = nullptr;
}

EGLDisplay MesaDisplay() { return Mesa().display; }
int MesaRenderThreads() { return Mesa().renderThreads; }
const std::vector<EGLConfig>& MesaConfigs() { return Mesa().configs; }

EGLint MesaConfigAttrib(EGLConfig config, EGLint attribute) {
    return ConfigAttrib(config, attribute);
}

EGLConfig PreferredMesaConfig(int depth, BufferBits wanted) {
    EGLConfig best = nullptr;
    int bestCost = -1;
    for (EGLConfig c : Mesa().configs) {
        int cost = ConfigCost(c, depth, wanted);
        if (cost < 0) continue;
        if (bestCost < 0 || cost < bestCost) {
            best = c;
            bestCost = cost;
        }
    }
    return best;
}

std::vector<EGLConfig> ConfigsForDepth(int depth, BufferBits wanted) {
    std::vector<EGLConfig> list = Mesa().configs;
    EGLConfig best = PreferredMesaConfig(depth, wanted);
    auto it = std::find(list.begin(), list.end(), best);
    if (it != list.end()) std::rotate(list.begin(), it, it + 1);
    return list;
}

const void* MesaBindingOwner() { return tBindingOwner; }
void SetMesaBindingOwner(const void* owner) { tBindingOwner = owner; }

void ReleaseMesaBinding() {
    if (Mesa().display != EGL_NO_DISPLAY)
        eglMakeCurrent(Mesa().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    tBindingOwner = nullptr;
}

}  // namespace host
