// reference_assets.h - host side (benchmarks): the scenes' image files decoded by stb_image, for
// the direct references, which use no module code.
//
// The pixels come out as the applets upload them: rows in the file's order (stb_image turns
// bottom-up TGA files top-down; that is undone here), RGB or RGBA bytes, no padding.
#pragma once

#include <string>
#include <vector>

#include "bench/reference_scenes.h"

namespace velkar::bench {

// One TGA or PPM file; false and a one-line error when stb_image cannot read it.
bool DecodeImageFile(const std::string& path, TextureImage* image, std::string* error);

// The four texture files of the cube in the app folder dir, in file order.
bool LoadCubeImages(const std::string& dir, std::vector<TextureImage>* images, std::string* error);
// The six faces of the skybox in the app folder dir: top, bottom, left, right, front, back.
bool LoadSkyboxImages(const std::string& dir, std::vector<TextureImage>* images,
                      std::string* error);

}  // namespace velkar::bench
