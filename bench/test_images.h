// test_images.h - host side (benchmarks): made-up pictures written as TGA and PPM files, the
// inputs of the asset-loading benchmarks.
//
// A picture is square tiles of one colour (long runs for run-length coding) with every third
// tile noise (raw packets), made from a fixed seed: the same bytes on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkar::bench {

// width x height pixels of channels bytes each (3: R, G, B; 4: R, G, B, A), rows top-down.
std::vector<uint8_t> MakePicture(int width, int height, int channels);

// A true-colour TGA file (type 2, or 10 with run-length packets that never cross a row), rows
// stored top-down (descriptor bit 5), pixel bytes B, G, R (, A).
std::vector<uint8_t> EncodeTga(const std::vector<uint8_t>& picture, int width, int height,
                               int channels, bool runLength);
// A raw PPM file (P6, maximum 255) of an RGB picture.
std::vector<uint8_t> EncodePpm(const std::vector<uint8_t>& picture, int width, int height);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace velkar::bench
