// ppm_writer.cpp - build-time tool (outside the plug-in boundary): the raw PPM encoder.
#include "ppm_writer.h"

#include <string>

namespace ppm_maker {

std::vector<uint8_t> EncodePpm(const raster::Canvas& canvas) {
    const std::string header =
        "P6\n" + std::to_string(canvas.width()) + " " + std::to_string(canvas.height()) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.reserve(out.size() + static_cast<size_t>(canvas.width()) * canvas.height() * 3);
    const std::vector<uint8_t>& rgba = canvas.rgba();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) out.insert(out.end(), &rgba[i], &rgba[i + 3]);
    return out;
}

}  // namespace ppm_maker
