// gl_names.cpp - host side: the texture names of a session's contexts, and the guard's error.
#include "host/graphics/gl_names.h"

#include <algorithm>
#include <string>

namespace host {

// Keeps a list of live texture names, each tied to its context. A name enters when it is
// generated, gains a size when an image is given, and leaves when it is deleted. Names left when
// their context or the session ends go to the ledger before they are dropped.
void GlNames::generated(uintptr_t context, const GLuint* names, GLsizei n) {
    if (!context || !names) return;
    for (GLsizei i = 0; i < n; ++i)
        if (names[i]) textures_.push_back(Texture{context, names[i], 0, 0});
}

void GlNames::deleted(uintptr_t context, const GLuint* names, GLsizei n) {
    if (!context || !names) return;
    for (GLsizei i = 0; i < n; ++i) {
        // A name that was not recorded, 0 included, matches no entry and is passed over.
        auto it = std::find_if(textures_.begin(), textures_.end(), [&](const Texture& t) {
            return t.context == context && t.name == names[i];
        });
        if (it != textures_.end()) textures_.erase(it);
    }
}

void GlNames::sized(uintptr_t context, GLuint name, GLsizei width, GLsizei height) {
    for (Texture& t : textures_)
        if (t.context == context && t.name == name) {
            t.width = width;
            t.height = height;
        }
}

void GlNames::enter(const Texture& t) {
    std::string what = "GL texture " + std::to_string(t.name);
    // A texture that was never sized is entered without brackets, as "GL texture 3".
    if (t.width || t.height)
        what += " (" + std::to_string(t.width) + "x" + std::to_string(t.height) + ")";
    ledger_.addGlName(what);
}

void GlNames::contextEnded(uintptr_t context) {
    // Must come before the erase, which drops the names to enter.
    for (const Texture& t : textures_)
        if (t.context == context) enter(t);
    textures_.erase(std::remove_if(textures_.begin(), textures_.end(),
                                   [&](const Texture& t) { return t.context == context; }),
                    textures_.end());
}

void GlNames::allEnded() {
    for (const Texture& t : textures_) enter(t);
    textures_.clear();
}

}  // namespace host
