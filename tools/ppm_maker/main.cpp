// main.cpp - build-time tool (outside the plug-in boundary): ppm_maker, a face source to a PPM.
//
//   ppm_maker [--font FILE.ttf] SOURCE OUTPUT.ppm
// Paints the source (face_script.h) and writes the picture as a raw PPM with 8-bit samples.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "face_script.h"
#include "ppm_writer.h"

// Runs one conversion from start to end: arguments, optional font, painting, encoding, then the
// file. The output is opened only after painting has succeeded, so a faulty source leaves an
// earlier picture untouched. Status 2 means wrong usage, 1 a later failure.
int main(int argc, char** argv) {
    std::string font, source, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--font" && i + 1 < argc) {
            font = argv[++i];
        } else if (source.empty()) {
            source = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            // A surplus argument empties source, so the check below answers with the usage
            // message.
            source.clear();
            break;
        }
    }
    if (source.empty() || output.empty()) {
        std::fprintf(stderr, "usage: ppm_maker [--font FILE.ttf] SOURCE OUTPUT.ppm\n");
        return 2;
    }
    // Declared before script, which keeps only the raw pointer, so the renderer outlives it; null
    // without --font.
    std::unique_ptr<ppm_maker::TextRenderer> text;
    if (!font.empty()) {
        text = std::make_unique<ppm_maker::TextRenderer>(font);
        if (!text->error().empty()) {
            std::fprintf(stderr, "ppm_maker: %s\n", text->error().c_str());
            return 1;
        }
    }
    ppm_maker::FaceScript script(text.get());
    if (!script.runFile(source)) {
        std::fprintf(stderr, "ppm_maker: %s\n", script.error().c_str());
        return 1;
    }
    if (!script.canvas()) {
        std::fprintf(stderr, "ppm_maker: %s: no size given, so no picture\n", source.c_str());
        return 1;
    }
    const auto bytes = ppm_maker::EncodePpm(*script.canvas());
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Written bytes may still sit in the stream's buffer, so only the flush shows a full disk; a
    // failed open ends here too.
    if (!out.flush()) {
        std::fprintf(stderr, "ppm_maker: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
