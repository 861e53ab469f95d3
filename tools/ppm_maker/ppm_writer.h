// ppm_writer.h - build-time tool (outside the plug-in boundary): a painted face as a raw PPM.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/canvas.h"

namespace ppm_maker {

// "P6\n<w> <h>\n255\n" and the pixels' R, G, B, rows top first as the skybox hands them to GL:
// the raw form that the skybox's reader takes. Alpha is not stored.
std::vector<uint8_t> EncodePpm(const raster::Canvas& canvas);

}  // namespace ppm_maker
