// post_mortem.h - host side, velkar: the picture a window shows once the applet's process has
// ended badly: its last frame, dimmed, under the first lines of the report.
//
// Drawn into a copy of the last frame in the screen's own format (so any presenter shows it as
// a frame), with DejaVu Sans at a size the screen's width allows, each line cut to fit, and a
// last line that says what the keys do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/platform/pixel_format.h"

namespace host {

class PostMortemPicture {
  public:
    // The last frame (null pixels: a black one) of width x height at depth, with report's lines.
    PostMortemPicture(const ScreenView& last, int width, int height, int depth,
                      const std::string& report, const std::string& keys);
    ScreenView view() const {
        return ScreenView{const_cast<uint8_t*>(pixels_.data()), width_, height_, depth_};
    }
    // The lines drawn, as cut to fit (for tests and the window's title).
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::vector<uint8_t> pixels_;
    int width_, height_, depth_;
    std::vector<std::string> lines_;
};

// How many of a report's lines the picture shows at most.
constexpr size_t kPostMortemLines = 8;

}  // namespace host
