// gl_inspection.h - host side (graphics): what the traced GL table keeps for the inspector.
//
// Set on a session's GlTrace when an inspector is enabled: the textures the applet holds always;
// while recordCalls is set, also each GL and EGL call as readable text and the GL errors each
// call raised (the applet's own glGetError still answers them, in order). Plain data the program
// layer reads after each call into the module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/graphics/texture_tracker.h"

namespace host {

struct GlCallText {
    const char* name;  // the entry point, e.g. "glBindTexture"
    std::string text;  // "glBindTexture(GL_TEXTURE_2D, 3)"
};

struct GlErrorSeen {
    uint64_t frame = 0;
    std::string call;    // the call that raised it, or "glGetError" for one the applet read
    uint32_t error = 0;  // GL_INVALID_ENUM ...
};

struct GlInspection {
    static constexpr size_t kMaxErrors = 256;

    bool recordCalls = false;
    std::vector<GlCallText> calls;    // since the owner last took them
    std::vector<GlErrorSeen> errors;  // oldest first, the newest kMaxErrors
    uint64_t errorCount = 0;          // all of them
    TextureTracker textures;
    uint64_t frame = 0;   // frames swapped so far, kept current by the owner
    uint64_t swapNs = 0;  // time spent in eglSwapBuffers, all swaps together

    // An error read from GL after a call while recording: the applet's next glGetError answers
    // it, since the read cleared GL's own flag.
    uint32_t pendingError = 0;

    void addError(const std::string& call, uint32_t error) {
        if (errors.size() >= kMaxErrors) errors.erase(errors.begin());
        errors.push_back(GlErrorSeen{frame, call, error});
        ++errorCount;
    }
};

}  // namespace host
