// mask.cpp - shared drawing code, outside the plug-in boundary: turning coverage masks.
#include "raster/mask.h"

namespace raster {

Mask TurnClockwise(const Mask& mask, int quarterTurns) {
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    Mask out = mask;
    for (int turn = 0; turn < quarterTurns; ++turn) {
        Mask in = out;
        out.width = in.height;
        out.height = in.width;
        // Clockwise: the bottom-left corner goes to the top left.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.alpha[static_cast<size_t>(y) * out.width + x] = in.at(y, in.height - 1 - x);
    }
    return out;
}

}  // namespace raster
