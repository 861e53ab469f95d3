// animation_writer.cpp - host side: the animated format chosen by the file's extension.
#include "host/presenters/animation_writer.h"

#include <strings.h>

#include <cstring>

#include "host/presenters/webp_animation.h"

namespace host {

std::unique_ptr<AnimationWriter> OpenGifAnimation(const std::string& path, int width, int height,
                                                  std::string* error);

namespace {

bool EndsWith(const std::string& path, const char* extension) {
    size_t n = std::strlen(extension);
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

}  // namespace

bool IsAnimationFile(const std::string& path) {
    return EndsWith(path, ".gif") || EndsWith(path, ".webp");
}

std::unique_ptr<AnimationWriter> OpenAnimation(const std::string& path, int width, int height,
                                               std::string* error) {
    if (EndsWith(path, ".gif")) return OpenGifAnimation(path, width, height, error);
    if (EndsWith(path, ".webp")) return OpenWebpAnimation(path, width, height, error);
    if (error) *error = "velkar: " + path + ": an animation is a .gif or a .webp file";
    return nullptr;
}

}  // namespace host
