// elf_symbols.cpp - host side: function symbols read from an ELF file with every offset checked.
#include "host/process/elf_symbols.h"

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "host/platform/input_file.h"

namespace host {

// Turns the symbol tables of a 64-bit ELF file into function address ranges and looks addresses up
// in them. The file is read whole into memory, and each header and symbol is copied out only after
// its place has been bounds-checked. The result is sorted by start, which the binary search in
// SymbolAt depends on. A failed read or header check gives an empty list, while a bad table is
// merely skipped.
std::vector<FunctionSymbol> ReadFunctionSymbols(const std::string& path, bool demangle) {
    std::vector<FunctionSymbol> symbols;
    // The host's input reader: never a wait on a FIFO, never more than a module may hold.
    std::optional<InputFile> input = InputFile::Open(path, kMaxModuleBytes, "the module", nullptr);
    std::optional<std::vector<uint8_t>> bytes = input ? input->readAll() : std::nullopt;
    if (!bytes) return symbols;
    std::vector<char> file(bytes->begin(), bytes->end());
    if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
        file[EI_CLASS] != ELFCLASS64)
        return symbols;
    // Compares size with what is left after offset instead of adding the two, so huge values
    // cannot wrap. In a 1000-byte file, offset 990 with size 20 fails, since only 10 bytes remain.
    auto at = [&](uint64_t offset, uint64_t size) {
        return offset <= file.size() && size <= file.size() - offset;
    };
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    if (!at(header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr))) return symbols;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff,
                sections.size() * sizeof(Elf64_Shdr));
    for (uint32_t kind : {SHT_SYMTAB, SHT_DYNSYM}) {
        for (const Elf64_Shdr& table : sections) {
            // sh_link is the index of the table's string section, so it must be in range before it
            // is used below.
            if (table.sh_type != kind || table.sh_link >= sections.size()) continue;
            const Elf64_Shdr& strings = sections[table.sh_link];
            if (!at(table.sh_offset, table.sh_size) || !at(strings.sh_offset, strings.sh_size))
                continue;
            // A partial entry at the end is ignored: with 24-byte entries, a 50-byte table yields
            // those at 0 and 24.
            for (uint64_t i = 0; i + sizeof(Elf64_Sym) <= table.sh_size; i += sizeof(Elf64_Sym)) {
                Elf64_Sym sym;
                std::memcpy(&sym, file.data() + table.sh_offset + i, sizeof sym);
                // The name check also keeps the subtraction in strnlen's limit from wrapping.
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 ||
                    sym.st_name >= strings.sh_size)
                    continue;
                const char* raw = file.data() + strings.sh_offset + sym.st_name;
                // The limit stops a name without a terminator at the end of its string table.
                std::string name(raw, strnlen(raw, strings.sh_size - sym.st_name));
                if (demangle) {
                    int status = 0;
                    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
                    if (status == 0 && readable) name = readable;
                    // __cxa_demangle allocates its result with malloc; on failure the pointer is
                    // null and the raw name stays.
                    std::free(readable);
                }
                symbols.push_back(FunctionSymbol{sym.st_value, sym.st_size, name});
            }
        }
        // The dynamic table is read only when the full one gave no function; reading both would
        // list functions twice.
        if (!symbols.empty()) break;
    }
    std::sort(symbols.begin(), symbols.end(),
              [](const FunctionSymbol& a, const FunctionSymbol& b) { return a.start < b.start; });
    return symbols;
}

const FunctionSymbol* SymbolAt(const std::vector<FunctionSymbol>& symbols, uint64_t offset) {
    // Finds the first symbol starting after offset, so the one before it is the only candidate.
    // With 50-byte functions at 100 and 200, offset 120 gives the first, and 160 lies in the gap
    // and gives null.
    auto it = std::upper_bound(
        symbols.begin(), symbols.end(), offset,
        [](uint64_t value, const FunctionSymbol& sym) { return value < sym.start; });
    if (it == symbols.begin()) return nullptr;
    const FunctionSymbol& sym = *std::prev(it);
    // A symbol of size 0 counts as one byte long, so it matches at its exact start.
    if (offset - sym.start >= std::max<uint64_t>(sym.size, 1)) return nullptr;
    return &sym;
}

}  // namespace host
