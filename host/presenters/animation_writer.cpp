// animation_writer.cpp - host side: the animated format chosen by the file's extension.
#include "host/presenters/animation_writer.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "host/platform/output_file.h"

#include "host/presenters/webp_animation.h"

namespace host {

std::unique_ptr<AnimationWriter> OpenGifAnimation(OutputFile file, int width, int height,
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

namespace {

std::unique_ptr<AnimationWriter> OpenAnimationIn(std::optional<OutputFile> file, int width,
                                                 int height, std::string* error) {
    if (!file) return nullptr;
    std::string path = file->path();
    if (EndsWith(path, ".gif")) return OpenGifAnimation(std::move(*file), width, height, error);
    if (EndsWith(path, ".webp")) return OpenWebpAnimation(std::move(*file), width, height, error);
    if (error) *error = "velkar: " + path + ": an animation is a .gif or a .webp file";
    return nullptr;
}

}  // namespace

std::unique_ptr<AnimationWriter> OpenAnimation(const std::string& path, int width, int height,
                                               std::string* error) {
    if (!IsAnimationFile(path)) {
        if (error) *error = "velkar: " + path + ": an animation is a .gif or a .webp file";
        return nullptr;
    }
    return OpenAnimationIn(OutputFile::Open(path, "", error), width, height, error);
}

std::unique_ptr<AnimationWriter> OpenNumberedAnimation(const std::string& dir,
                                                       const std::string& stem,
                                                       const std::string& format, int width,
                                                       int height, std::string* error) {
    return OpenAnimationIn(OutputFile::OpenNumbered(dir, stem, "." + format, "", error), width,
                           height, error);
}

}  // namespace host
