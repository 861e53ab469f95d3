// capture_plugin.h - host side: the boundary between velkar and its capture plug-in
// (velkar_capture.so), which holds the GIF and WebP writers with giflib and libwebp.
//
// The encoders and their libraries are mapped only when a capture starts (animation_writer.cpp
// loads the plug-in). The file stays velkar's: the writers write into an AnimationSink, which
// velkar's side backs with its output file (its temporary name, commit and table). Both sides
// are built together from this tree, so the table may carry C++ types.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "host/presenters/animation_writer.h"

namespace host {

// The file a writer fills; commit() puts it in place under path() (output_file.h's OutputFile).
class AnimationSink {
  public:
    virtual ~AnimationSink() = default;
    virtual const std::string& path() const = 0;
    // The descriptor written to, for an encoder that writes by itself (giflib).
    virtual int fd() const = 0;
    // All of data, or false (and every later write false too).
    virtual bool write(const void* data, size_t size) = 0;
    virtual bool commit(std::string* error) = 0;
};

// The writers, each into file (width x height pictures); null and a one-line error.
using OpenAnimationWriter = std::unique_ptr<AnimationWriter> (*)(
    std::unique_ptr<AnimationSink> file, int width, int height, std::string* error);
std::unique_ptr<AnimationWriter> OpenGifAnimation(std::unique_ptr<AnimationSink> file, int width,
                                                  int height, std::string* error);
std::unique_ptr<AnimationWriter> OpenWebpAnimation(std::unique_ptr<AnimationSink> file, int width,
                                                   int height, std::string* error);

struct CapturePluginTable {
    // kCapturePluginVersion of the plug-in's build; velkar refuses any other.
    int version;
    OpenAnimationWriter openGif;
    OpenAnimationWriter openWebp;
};

constexpr int kCapturePluginVersion = 1;

}  // namespace host

// The plug-in's entry point: its table, valid as long as the plug-in stays loaded.
#define VELKAR_CAPTURE_PLUGIN_ENTRY "velkar_capture_plugin"
extern "C" const host::CapturePluginTable* velkar_capture_plugin(void);
