// frame_sink.cpp - host side (session): what every frame sink does for a screenshot.
#include "host/session/frame_sink.h"

#include "host/session/free_file_name.h"

namespace host {

bool FrameSink::writeScreenshot(const std::string& dir, const std::string& stem,
                                const ScreenView& screen, int scale, std::string* path,
                                std::string* error) {
    *path = ClaimFreeFileName(dir, stem, ".png", error);
    return !path->empty() && writePicture(*path, screen, scale, error);
}

}  // namespace host
