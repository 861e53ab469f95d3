// gl_limits.cpp - host side: what a screen's format fixes of a handset's GL.
#include "host/graphics/gl_limits.h"

namespace host {

// In the order red, green, blue. A depth other than 16 counts as 8 bits each.
std::array<int, 3> ScreenColourBits(int depth) {
    return depth == 16 ? std::array<int, 3>{5, 6, 5} : std::array<int, 3>{8, 8, 8};
}

int ScreenDepthBufferBits(int depth) { return depth == 16 ? 16 : 24; }

bool NamesExtension(const std::string& extensions, const std::string& extension) {
    if (extension.empty()) return false;
    // A hit inside a longer name does not count, so the search goes on one character later: GL_foo
    // is not found in "GL_foo_bar".
    for (size_t at = extensions.find(extension); at != std::string::npos;
         at = extensions.find(extension, at + 1)) {
        bool startsWord = at == 0 || extensions[at - 1] == ' ';
        size_t end = at + extension.size();
        bool endsWord = end == extensions.size() || extensions[end] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

}  // namespace host
