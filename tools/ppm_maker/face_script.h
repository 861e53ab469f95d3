// face_script.h - build-time tool (outside the plug-in boundary): the readable source of a
// picture, and painting it.
//
// One command a line, a '#' word that is not a colour starts a comment, words split at blanks,
// "double quotes" hold a text:
//   size W H                        the canvas (first drawing command); fills it black
//   colour NAME RRGGBB              a named colour; a colour is a name or #RRGGBB
//   include FILE                    another source, relative to this one (shared colours)
//   fill C | gradient Y0 Y1 C0 C1 | rect X Y W H C | disc CX CY R C
//   polygon C X,Y X,Y X,Y ...       filled, even-odd rule
//   text CX CY SIZE C "TEXT" [outline C] [turn N]
//                                   centred on CX, CY; N quarter turns clockwise
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "text_renderer.h"
#include "raster/canvas.h"

namespace ppm_maker {

// Faces are painted on the shared canvas (raster/) in opaque colours.
using raster::Canvas;
using Rgb = raster::Colour;
using raster::Point;

class FaceScript {
  public:
    // text is needed only by sources that draw text; it may be null.
    explicit FaceScript(TextRenderer* text) : text_(text) {}

    // Run a source file, or a source held in memory (name is used in errors and for includes).
    bool runFile(const std::string& path);
    bool runText(const std::string& source, const std::string& name);

    // The picture once a size was given.
    const Canvas* canvas() const { return canvas_.get(); }
    // "file:line: what is wrong" after a failure.
    const std::string& error() const { return error_; }

  private:
    bool runLine(const std::string& line, const std::string& name, int lineNumber);
    bool fail(const std::string& name, int line, const std::string& what);
    std::optional<Rgb> colour(const std::string& word) const;

    TextRenderer* text_;
    std::unique_ptr<Canvas> canvas_;
    std::map<std::string, Rgb> colours_;
    std::string error_;
    int depth_ = 0;  // include nesting
};

}  // namespace ppm_maker
