// embedded_file.h - host side: a file built into the program (cmake/embed_files.cmake makes the
// tables: the applet template, the shipped device profiles).
#pragma once

#include <cstddef>

namespace host {

struct EmbeddedFile {
    const char* path;           // relative to its folder, '/' separated
    const unsigned char* data;  // NUL-terminated, the NUL not counted in size
    size_t size;
};

}  // namespace host
