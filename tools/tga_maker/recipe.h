// recipe.h - build-time tool (outside the plug-in boundary): a picture described as text.
//
// A recipe is a readable source of one TGA file: its size, depth and encoding, then drawing
// steps applied in order, one per line ('#' starts a comment):
//   size W H              depth 24|32            encoding raw|rle        font PATH
//   fill R G B [A]        rect X Y W H R G B [A] frame T R G B [A]  (a border T pixels wide)
//   circle CX CY R  R G B [A]    diamond CX CY R  R G B [A]    triangle CX CY R  R G B [A]
//   text "TEXT" CX CY SIZE  R G B [A]   (TEXT centred on CX, CY; SIZE: font pixel height)
// Coordinates run from the top-left corner, as the picture is seen; A defaults to 255.
#pragma once

#include <string>

#include "tga_writer.h"

namespace tga_maker {

struct Picture {
    Canvas canvas;
    TgaOptions options;
};

// Parse and paint the recipe text. On a fault, false and a one-line message naming the line.
bool PaintRecipe(const std::string& text, const std::string& sourceName, Picture& picture,
                 std::string& error);

}  // namespace tga_maker
