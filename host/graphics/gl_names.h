// gl_names.h - host side: what the host keeps of one session's GL beside Mesa: the texture
// names alive in each context, and the error the GL guard answered for glGetError.
//
// Names still alive when their context goes (eglDestroyContext, eglTerminate, the end of the
// session) are entered in the ledger ("GL texture 3 (64x64)"), so that the end-of-run report
// lists them and --strict counts them.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/platform/ledger.h"

namespace host {

class GlNames {
  public:
    explicit GlNames(Ledger& ledger) : ledger_(ledger) {}

    // Textures of the context (the adapter's handle; 0: none current, nothing kept).
    void generated(uintptr_t context, const GLuint* names, GLsizei n);
    void deleted(uintptr_t context, const GLuint* names, GLsizei n);
    void sized(uintptr_t context, GLuint name, GLsizei width, GLsizei height);
    size_t alive() const { return textures_.size(); }
    // The context went: its names still alive go into the ledger.
    void contextEnded(uintptr_t context);
    // The session ends: every context's names.
    void allEnded();

    // The guard's error: the first one is kept until glGetError takes it.
    void setError(GLenum error) {
        if (pending_ == GL_NO_ERROR) pending_ = error;
    }
    GLenum takeError() {
        GLenum e = pending_;
        pending_ = GL_NO_ERROR;
        return e;
    }

    // True the first time the guard refuses call for a pointer into a freed block.
    bool firstFreedPointer(const char* call) { return freedCalls_.insert(call).second; }

  private:
    struct Texture {
        uintptr_t context;
        GLuint name;
        GLsizei width, height;  // of level 0; 0 x 0 before glTexImage2D
    };
    void enter(const Texture& t);
    Ledger& ledger_;
    std::vector<Texture> textures_;
    GLenum pending_ = GL_NO_ERROR;
    std::set<std::string> freedCalls_;
};

}  // namespace host
