// animation_writer.cpp - host side: the animated format chosen by the file's extension, its
// writer from the capture plug-in (capture_plugin.h: giflib and libwebp, loaded on the first
// capture) and its file velkar's own.
#include "host/presenters/animation_writer.h"

#include <strings.h>

#include <cstring>
#include <optional>

#include "host/platform/output_file.h"
#include "host/platform/plugin_loader.h"
#include "host/presenters/capture_plugin.h"

namespace host {

namespace {

// The plug-in's writers write into velkar's output file.
class OutputFileSink : public AnimationSink {
  public:
    // The sink owns the output file from here on, so the file lives exactly as long as the sink
    // does.
    explicit OutputFileSink(OutputFile file) : file_(std::move(file)) {}
    const std::string& path() const override { return file_.path(); }
    int fd() const override { return file_.fd(); }
    bool write(const void* data, size_t size) override { return file_.write(data, size); }
    bool commit(std::string* error) override { return file_.commit(error); }

  private:
    OutputFile file_;
};

// Case is ignored, so "a.GIF" matches. The path must be longer than the extension: a bare ".gif"
// has 4 characters, not more than 4, and is refused.
bool EndsWith(const std::string& path, const char* extension) {
    size_t n = std::strlen(extension);
    return path.size() > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

}  // namespace

bool IsAnimationFile(const std::string& path) {
    return EndsWith(path, ".gif") || EndsWith(path, ".webp");
}

namespace {

// Shared end of both open functions. An empty file means that opening it failed, and error is
// passed back as that step left it.
std::unique_ptr<AnimationWriter> OpenAnimationIn(std::optional<OutputFile> file, int width,
                                                 int height, std::string* error) {
    if (!file) return nullptr;
    std::string path = file->path();
    // Needed for numbered captures, whose extension comes from the caller's format and has not
    // been checked before this point.
    if (!IsAnimationFile(path)) {
        if (error) *error = "velkar: " + path + ": an animation is a .gif or a .webp file";
        return nullptr;
    }
    // The file is dropped (no temporary left) when the plug-in does not load.
    const CapturePluginTable* capture =
        LoadPluginTable<CapturePluginTable>("velkar_capture.so", VELKAR_CAPTURE_PLUGIN_ENTRY,
                                            kCapturePluginVersion, "capture plug-in", error);
    if (!capture) return nullptr;
    // The check above leaves only two extensions, so whatever is not .gif is .webp here.
    OpenAnimationWriter open = EndsWith(path, ".gif") ? capture->openGif : capture->openWebp;
    // The file moves into the sink, and the sink to the plug-in's writer; path was copied
    // beforehand because file is hollow after the move.
    return open(std::make_unique<OutputFileSink>(std::move(*file)), width, height, error);
}

}  // namespace

std::unique_ptr<AnimationWriter> OpenAnimation(const std::string& path, int width, int height,
                                               std::string* error) {
    // Tested before OutputFile::Open, so that a wrong extension is refused without opening an
    // output.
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
    // The format comes without its dot: "gif" becomes the suffix ".gif".
    return OpenAnimationIn(OutputFile::OpenNumbered(dir, stem, "." + format, "", error), width,
                           height, error);
}

}  // namespace host
