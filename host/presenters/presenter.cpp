// presenter.cpp - host side (presenters): what every presenter does alike.
#include "host/presenters/presenter.h"

#include "host/presenters/png_writer.h"

namespace host {

// Sends a presenter's pictures straight to the writers in png_writer.h, so that presenters which
// override neither method make their files the same way.
bool Presenter::writePicture(const std::string& path, const ScreenView& screen, int scale,
                             std::string* error) {
    return WritePng(path, screen, scale, error);
}

// path receives the name chosen, and only on success.
bool Presenter::writeNumberedPicture(const std::string& dir, const std::string& stem,
                                     const ScreenView& screen, int scale, std::string* path,
                                     std::string* error) {
    return WriteNumberedPng(dir, stem, screen, scale, path, error);
}

}  // namespace host
