// main.cpp - build-time tool: bar_compiler, from a readable resource source to a .bar file.
//
//   bar_compiler <source.txt> -o <out.bar>     compile
//   bar_compiler --list <file.bar>             print the resources of a .bar file
// Tool side: run by the build, never by the host or a module.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "bar_source.h"
#include "bar_writer.h"
#include "formats/bar/resource_file.h"

namespace {

// Picks one of two modes from the arguments: compile a source into a .bar file, or print what a
// .bar file holds. Compile passes the source text through ParseBarSource and WriteBar and puts the
// result on disk; List parses an existing file and prints a line for each id. Messages about
// failures go to stderr, and the exit code is 0 for success, 1 for a failed run and 2 for wrong
// arguments.
int Usage() {
    std::fprintf(stderr,
                 "usage: bar_compiler <source> -o <out.bar>\n"
                 "       bar_compiler --list <file.bar>\n");
    return 2;
}

// Binary mode keeps the bytes as they are on disk, which a .bar file needs; '\r' in a source is
// left for the parser to trim. An empty file is read as an empty string, not as a failure.
bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int List(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, &bytes)) {
        std::fprintf(stderr, "bar_compiler: cannot read %s\n", path.c_str());
        return 1;
    }
    std::string why;
    auto file = formats::ResourceFile::Parse(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), &why);
    if (!file) {
        std::fprintf(stderr, "bar_compiler: %s: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s: %zu resources\n", path.c_str(), file->count());
    for (uint16_t id : file->ids()) {
        // The kind is found by trying: first as a text, then as an image. An id that gives neither
        // is printed as bad, and the listing goes on and still ends with 0.
        if (auto text = file->text(id))
            std::printf("  text  %5u  %zu characters\n", unsigned(id), text->size());
        else if (auto image = file->image(id))
            std::printf("  image %5u  %dx%d\n", unsigned(id), image->width, image->height);
        else
            std::printf("  bad   %5u\n", unsigned(id));
    }
    return 0;
}

int Compile(const std::string& sourcePath, const std::string& outPath) {
    std::string source;
    if (!ReadFile(sourcePath, &source)) {
        std::fprintf(stderr, "bar_compiler: cannot read %s\n", sourcePath.c_str());
        return 1;
    }
    std::string why;
    auto resources = barc::ParseBarSource(source, sourcePath, &why);
    if (!resources) {
        // The reason already begins with the source path and line, unlike the one from WriteBar
        // below, where the path is added.
        std::fprintf(stderr, "bar_compiler: %s\n", why.c_str());
        return 1;
    }
    auto bytes = barc::WriteBar(*resources, &why);
    if (!bytes) {
        std::fprintf(stderr, "bar_compiler: %s: %s\n", sourcePath.c_str(), why.c_str());
        return 1;
    }
    // Written whole to a temporary name first, so that a failed run leaves no half file.
    std::string temporary = outPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        // Covers a failed open as well, because writing to a stream that did not open leaves it in
        // the failed state.
        if (!out) {
            std::fprintf(stderr, "bar_compiler: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    // The block above has closed the stream by now, so its buffered bytes are handed over before
    // the file gets its final name.
    if (std::rename(temporary.c_str(), outPath.c_str()) != 0) {
        std::fprintf(stderr, "bar_compiler: cannot write %s\n", outPath.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv is not read past its end.
    if (argc == 3 && std::string(argv[1]) == "--list") return List(argv[2]);
    if (argc == 4 && std::string(argv[2]) == "-o") return Compile(argv[1], argv[3]);
    return Usage();
}
