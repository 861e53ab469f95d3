// presenter.h - host side (presenters): where the host shows the frames, and where a window's
// input comes from.
//
// A Presenter is the session's frame sink: it receives the screen bitmap after every swap (and
// after the menu control redraws it). The headless one writes PNG files (png_presenter.h); the
// window presenter (SDL2, window/sdl_window.h) also supplies keyboard input and quitting, and
// runs on real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"
#include "host/session/frame_sink.h"
#include "host/session/inspector_model.h"
#include "host/session/run_plan.h"

namespace host {

// A presenter is the session's frame sink (frame_sink.h: pictures, input, status) that can be
// opened for a run's screen, writes the run's pictures as PNG files and may show the inspector.
class Presenter : public FrameSink {
  public:
    // Prepare to show the frames of plan's run (its device's screen, the app's name, the out
    // folder, and what the presenter takes of the rest); false and a one-line error when that
    // fails. A window may be opened again for another plan.
    virtual bool open(const RunPlan& plan, std::string* error) = 0;
    // Files written so far (the run prints them).
    virtual std::vector<std::string> writtenFiles() const { return {}; }
    // The inspector's model this presenter shows (null: none); the run fills it.
    virtual InspectorModel* inspector() { return nullptr; }
    // A script's shot or a screenshot as a PNG file (png_writer.h).
    bool writePicture(const std::string& path, const ScreenView& screen, int scale,
                      std::string* error) override;
    bool writeNumberedPicture(const std::string& dir, const std::string& stem,
                              const ScreenView& screen, int scale, std::string* path,
                              std::string* error) override;
};

// The window presenter (window/sdl_window.cpp). Available: a display exists that it can open;
// the display is probed once, and the window created next opens from that same start.
bool WindowPresenterAvailable();
std::unique_ptr<Presenter> CreateWindowPresenter(std::string* error);

}  // namespace host
