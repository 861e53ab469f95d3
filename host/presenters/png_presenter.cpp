// png_presenter.cpp - host side: PNG files as the frames come.
#include "host/presenters/png_presenter.h"

#include <cstdio>
#include <filesystem>

#include "host/presenters/png_writer.h"

namespace host {

// Turns a run's pictures into PNG files through WritePng. open comes first, since it copies the
// plan that gives the folder, name, shot interval and scale. present and finish then pass paths to
// write, which collects the files made and keeps the first error without stopping the run.
bool PngPresenter::open(const RunPlan& plan, std::string* error) {
    plan_ = plan;
    std::error_code ec;
    std::filesystem::create_directories(plan_.outDir, ec);
    // The folder itself is checked, so one already there passes and a plain file of that name
    // fails.
    if (!std::filesystem::is_directory(plan_.outDir, ec)) {
        if (error) *error = "velkar: cannot make the out folder " + plan_.outDir;
        return false;
    }
    return true;
}

void PngPresenter::present(const ScreenView& screen, uint64_t frame) {
    // The menu control presents without a new frame: one file per frame number at most.
    if (!plan_.shotEvery || frame == 0 || frame % plan_.shotEvery != 0 || frame == lastShot_)
        return;
    lastShot_ = frame;
    char name[32];
    // Frame 250 gives -000250.png; a number above 999999 just takes more digits.
    std::snprintf(name, sizeof name, "-%06llu.png", static_cast<unsigned long long>(frame));
    write((std::filesystem::path(plan_.outDir) / (plan_.app.name + name)).string(), screen);
}

void PngPresenter::finish(const ScreenView& screen, uint64_t) {
    write((std::filesystem::path(plan_.outDir) / (plan_.app.name + ".png")).string(), screen);
}

void PngPresenter::write(const std::string& path, const ScreenView& screen) {
    std::string why;
    if (WritePng(path, screen, plan_.pictureScale(), &why))
        written_.push_back(path);
    else if (error_.empty())
        error_ = why;
}

}  // namespace host
