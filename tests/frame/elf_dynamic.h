// elf_dynamic.h - test side: what a built module shows the dynamic loader.
//
// Reads a 64-bit little-endian ELF shared object with <elf.h>: the symbols it defines in its
// dynamic symbol table (its exports) and the libraries its dynamic section names as needed.
// CheckModule compares them with the module's intended export list.
#pragma once

#include <string>
#include <vector>

namespace velkar::test {

struct ElfDynamic {
    std::vector<std::string> exports;  // defined, global or weak, visible; sorted
    std::vector<std::string> needed;   // DT_NEEDED, in order
    std::vector<std::string> imports;  // undefined, global (weak ones left out); sorted
};

// False, with a one-line reason, when the file cannot be read as such an object.
bool ReadElfDynamic(const std::string& path, ElfDynamic& out, std::string& error);

// The libraries no module may need: the system's GL and EGL.
bool IsSystemGraphicsLibrary(const std::string& soname);

// Everything wrong with a module: a missing or unexpected export, a system graphics library
// among its needed ones. Empty when the module is as intended.
std::vector<std::string> CheckModule(const ElfDynamic& module,
                                     const std::vector<std::string>& intendedExports);

// The lines of an export list file, blanks and "#" comments skipped.
bool ReadExportList(const std::string& path, std::vector<std::string>& out, std::string& error);

}  // namespace velkar::test
