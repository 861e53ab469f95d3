// elf_symbols.h - host side: the function symbols of an ELF file, to name a place in it.
//
// Read from the file's .symtab (or .dynsym where it has none); every offset and size of the
// file is checked before it is read, since a module is anyone's file. Used for crash reports in
// velkar's own process and, in velkar, for places in the applet's process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct FunctionSymbol {
    uint64_t start = 0, size = 0;  // offset in the object as loaded
    std::string name;
};

// The FUNC symbols of the ELF file at path, sorted by start; demangled unless asked not to
// (velkar's own functions are reported by their linker names). Empty when the file is no
// 64-bit ELF file (a FIFO or folder is never opened for reading).
std::vector<FunctionSymbol> ReadFunctionSymbols(const std::string& path, bool demangle = true);

// The symbol holding offset, or null.
const FunctionSymbol* SymbolAt(const std::vector<FunctionSymbol>& symbols, uint64_t offset);

}  // namespace host
