// module_exports_check.cpp - test side: checks one built module's exports and needed libraries.
//
//   module_exports_check <module.so> <export-list.txt>
// Exits 0 when the module defines exactly the listed dynamic symbols and needs none of the
// system's GL or EGL libraries; else prints one line per problem and exits 1.
#include <cstdio>

#include "elf_dynamic.h"

int main(int argc, char** argv) {
    using namespace velkar::test;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module.so> <export-list.txt>\n", argv[0]);
        return 2;
    }
    ElfDynamic module;
    std::vector<std::string> intended;
    std::string error;
    if (!ReadElfDynamic(argv[1], module, error) || !ReadExportList(argv[2], intended, error)) {
        std::fprintf(stderr, "module_exports_check: %s\n", error.c_str());
        return 1;
    }
    auto problems = CheckModule(module, intended);
    for (const auto& p : problems) std::fprintf(stderr, "%s: %s\n", argv[1], p.c_str());
    std::printf("%s: %zu exports, %zu needed libraries, %zu problems\n", argv[1],
                module.exports.size(), module.needed.size(), problems.size());
    return problems.empty() ? 0 : 1;
}
