// gl_context_state.h - host side (graphics): what the GL guard follows of one context's state,
// so that it can refuse a call past the handset's limits before Mesa, whose own are higher,
// would take it: the matrix mode, the active texture unit and the depth of each matrix stack.
#pragma once

#include <GLES/gl.h>

#include <array>

#include "host/graphics/gl_limits.h"

namespace host {

struct GlContextState {
    // Texture units Mesa has, at least as many as any handset's (gl_limits.def allows 8).
    static constexpr int kUnits = 8;

    GLenum matrixMode = GL_MODELVIEW;
    int activeUnit = 0;  // glActiveTexture's, from 0
    // Matrices on each stack, the one at its top included: 1 in a new context.
    int modelviewDepth = 1, projectionDepth = 1;
    std::array<int, kUnits> textureDepth{1, 1, 1, 1, 1, 1, 1, 1};

    // The depth of the stack the matrix mode works on, and the handset's limit for it; null
    // for a mode the guard does not follow.
    int* stack(const GlLimits& limits, int* most) {
        switch (matrixMode) {
        case GL_MODELVIEW:
            *most = limits.maxModelviewStackDepth;
            return &modelviewDepth;
        case GL_PROJECTION:
            *most = limits.maxProjectionStackDepth;
            return &projectionDepth;
        case GL_TEXTURE:
            *most = limits.maxTextureStackDepth;
            return &textureDepth[static_cast<size_t>(activeUnit)];
        default:
            return nullptr;
        }
    }
};

}  // namespace host
