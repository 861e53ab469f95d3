// png_presenter.h - host side: the headless presenter, PNG files written with libpng.
//
// Into the out folder: APP.png at the end of the run and, with a shot interval N,
// APP-NNNNNN.png after every N-th frame (NNNNNN the frame number). Nothing is written per frame
// otherwise; the run prints the files' paths when it ends.
#pragma once

#include <string>
#include <vector>

#include "host/presenters/presenter.h"

namespace host {

class PngPresenter : public Presenter {
  public:
    bool open(const RunPlan& plan, std::string* error) override;
    void present(const ScreenView& screen, uint64_t frame) override;
    void finish(const ScreenView& screen, uint64_t frame) override;
    std::vector<std::string> writtenFiles() const override { return written_; }
    // A write that failed during the run, if any (the run reports it).
    const std::string& error() const { return error_; }

  private:
    void write(const std::string& path, const ScreenView& screen);
    RunPlan plan_;
    uint64_t lastShot_ = 0;
    std::vector<std::string> written_;
    std::string error_;
};

}  // namespace host
