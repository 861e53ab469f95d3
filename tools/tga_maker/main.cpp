// main.cpp - build-time tool (outside the plug-in boundary): tga_maker, recipe to TGA file.
//
//   tga_maker RECIPE OUTPUT.tga [--preview PREVIEW.png]
// Paints the recipe (see recipe.h) and writes it as a TGA file; the preview is the same picture
// as a PNG, for looking at it. One line on standard error and status 1 on any fault.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "recipe.h"
#include "tga_writer.h"

namespace {

bool WritePng(const tga_maker::Canvas& canvas, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(canvas.width());
    image.height = static_cast<png_uint_32>(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, canvas.rgba().data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string preview;
    if (argc == 5 && std::string(argv[3]) == "--preview") preview = argv[4];
    if (argc != 3 && preview.empty()) {
        std::cerr << "usage: tga_maker RECIPE OUTPUT.tga [--preview PREVIEW.png]\n";
        return 1;
    }
    const std::string source = argv[1], output = argv[2];
    std::ifstream in(source);
    if (!in) {
        std::cerr << "tga_maker: cannot read " << source << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    tga_maker::Picture picture;
    std::string error;
    if (!tga_maker::PaintRecipe(text.str(), source, picture, error)) {
        std::cerr << "tga_maker: " << error << "\n";
        return 1;
    }
    const std::vector<uint8_t> bytes = tga_maker::EncodeTga(picture.canvas, picture.options);
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "tga_maker: cannot write " << output << "\n";
        std::remove(output.c_str());
        return 1;
    }
    if (!preview.empty() && !WritePng(picture.canvas, preview)) {
        std::cerr << "tga_maker: cannot write the preview " << preview << "\n";
        return 1;
    }
    return 0;
}
