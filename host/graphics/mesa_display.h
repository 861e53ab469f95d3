// mesa_display.h - host side: the one Mesa EGL display of the process and its configs.
//
// Mesa's EGL runs on its surfaceless platform (no X server, llvmpipe). The connection is made
// on first use, shared by every session that has initialised its display, and kept until the
// process ends. Configs are Mesa's OpenGL ES 1.x pbuffer configs, ranked for a screen depth.
#pragma once

#include <EGL/egl.h>

#include <string>
#include <vector>

namespace host {

// The surfaceless display, initialised, with one more user; false and a one-line error when
// Mesa's surfaceless EGL or a usable config is missing.
bool AcquireMesaDisplay(EGLDisplay* display, std::string* error);
// One user less; with none left, nothing is current on this thread any more.
void ReleaseMesaDisplay();
// The display (EGL_NO_DISPLAY before the first acquire) and its usable configs in Mesa's order.
EGLDisplay MesaDisplay();
const std::vector<EGLConfig>& MesaConfigs();
// llvmpipe's rasteriser threads as the display started (0: the calling thread; -1: not up yet).
int MesaRenderThreads();
// The least a handset's buffers have beyond the colours (its GL limits' alpha, depth and stencil
// bits): a config with fewer comes only after every config that has them.
struct BufferBits {
    int alpha = 0, depth = 0, stencil = 0;
};
// The config the host offers first for a screen depth: exact colour sizes, a depth buffer, the
// bits wanted, no stencil or multisampling to pay for beyond them. Null when none has a depth
// buffer.
EGLConfig PreferredMesaConfig(int depth, BufferBits wanted = {});
// Mesa's configs as a session lists them: the preferred one first, the rest in Mesa's order.
std::vector<EGLConfig> ConfigsForDepth(int depth, BufferBits wanted = {});
// An attribute of one of Mesa's configs.
EGLint MesaConfigAttrib(EGLConfig config, EGLint attribute);

// Whose binding Mesa has current on this thread (an EGL adapter; null: nothing of a session's).
const void* MesaBindingOwner();
void SetMesaBindingOwner(const void* owner);
// Release whatever Mesa has current on this thread.
void ReleaseMesaBinding();

}  // namespace host
