// elf_dynamic.cpp - test side: reading a shared object's dynamic symbols and needed libraries.
#include "elf_dynamic.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace velkar::test {

namespace {

// Loads a whole ELF file into memory and walks its section headers, collecting names from the
// dynamic symbol table and the dynamic section. Reads of headers and entries go through ReadAt and
// names through NameAt, which check bounds against the file and the string table, so a truncated
// file ends in a false result. CheckModule then compares the collected lists with an intended
// export list, which ReadExportList can supply from a text file.
template <typename T>
bool ReadAt(const std::vector<char>& file, uint64_t offset, T& out) {
    // The offset is checked first so that the subtraction cannot wrap. In a 100-byte file, offset
    // 96 leaves 4 bytes, so an 8-byte read is refused. The copy below also spares the file data
    // any alignment demand.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// A NUL-terminated name inside the string table section.
bool NameAt(const std::vector<char>& file, const Elf64_Shdr& strtab, uint64_t index,
            std::string& out) {
    // Three conditions in order: the index lies inside the table, the table starts inside the
    // file, and it ends inside it. A table of 20 bytes at offset 90 of a 100-byte file fails the
    // last one.
    if (index >= strtab.sh_size || strtab.sh_offset > file.size() ||
        file.size() - strtab.sh_offset < strtab.sh_size)
        return false;
    const char* begin = file.data() + strtab.sh_offset + index;
    const char* end = file.data() + strtab.sh_offset + strtab.sh_size;
    // The search stops at the table's end, so a name with no terminator is refused instead of
    // running into the bytes after it.
    const char* nul = std::find(begin, end, '\0');
    if (nul == end) return false;
    out.assign(begin, nul);
    return true;
}

bool Section(const std::vector<char>& file, const Elf64_Ehdr& header, uint32_t index,
             Elf64_Shdr& out) {
    if (index >= header.e_shnum) return false;
    // Widening the index makes the product 64-bit before it is added to the table's offset.
    return ReadAt(file, header.e_shoff + uint64_t{index} * header.e_shentsize, out);
}

}  // namespace

bool ReadElfDynamic(const std::string& path, ElfDynamic& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // A file shorter than the header fails here too, and gets the same message as one with the
    // wrong magic bytes.
    if (!ReadAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        error = path + " is not an ELF file";
        return false;
    }
    // The entry size must equal the struct's, since Section reads a whole Elf64_Shdr at each step.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr)) {
        error = path + " is not a 64-bit little-endian ELF file";
        return false;
    }
    // Earlier failures leave out as the caller passed it; later ones may leave it partly filled,
    // so its contents count only when true is returned.
    out = {};
    bool sawDynsym = false, sawDynamic = false;
    for (uint32_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section, strtab;
        if (!Section(file, header, i, section)) {
            error = path + ": section header " + std::to_string(i) + " out of the file";
            return false;
        }
        if (section.sh_type != SHT_DYNSYM && section.sh_type != SHT_DYNAMIC) continue;
        // For both section types, sh_link is the index of the string table that holds their names.
        if (!Section(file, header, section.sh_link, strtab)) {
            error = path + ": no string table for section " + std::to_string(i);
            return false;
        }
        if (section.sh_type == SHT_DYNSYM) {
            sawDynsym = true;
            // The bound leaves out a partial entry at the end. A section of 60 bytes holds two
            // 24-byte entries, of which only the second is read.
            for (uint64_t at = sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= section.sh_size;
                 at += sizeof(Elf64_Sym)) {  // entry 0 is the null symbol
                Elf64_Sym symbol;
                if (!ReadAt(file, section.sh_offset + at, symbol)) break;
                unsigned bind = ELF64_ST_BIND(symbol.st_info);
                unsigned type = ELF64_ST_TYPE(symbol.st_info);
                unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
                // An undefined symbol is something the module wants from elsewhere, so it never
                // counts as an export. One whose name cannot be read is passed over, whereas an
                // unreadable export name fails the whole read.
                if (symbol.st_shndx == SHN_UNDEF) {
                    std::string name;
                    if (bind == STB_GLOBAL && NameAt(file, strtab, symbol.st_name, name))
                        out.imports.push_back(name);
                    continue;
                }
                // Local symbols are dropped here; unique symbols are visible to other objects just
                // as global ones are.
                if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
                if (visibility == STV_HIDDEN || visibility == STV_INTERNAL) continue;
                if (type == STT_SECTION || type == STT_FILE) continue;
                std::string name;
                if (!NameAt(file, strtab, symbol.st_name, name)) {
                    error = path + ": a symbol name out of its string table";
                    return false;
                }
                out.exports.push_back(name);
            }
        } else {
            sawDynamic = true;
            for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size;
                 at += sizeof(Elf64_Dyn)) {
                Elf64_Dyn entry;
                // DT_NULL ends the array, and the section may be padded with further entries after
                // it.
                if (!ReadAt(file, section.sh_offset + at, entry) || entry.d_tag == DT_NULL) break;
                if (entry.d_tag != DT_NEEDED) continue;
                std::string name;
                if (!NameAt(file, strtab, entry.d_un.d_val, name)) {
                    error = path + ": a needed library's name out of its string table";
                    return false;
                }
                out.needed.push_back(name);
            }
        }
    }
    // Both must have been seen, so empty lists in a successful result mean there was nothing to
    // list. A file without section headers ends here, because the loop never runs.
    if (!sawDynsym || !sawDynamic) {
        error = path + " has no dynamic symbol table or dynamic section";
        return false;
    }
    std::sort(out.exports.begin(), out.exports.end());
    std::sort(out.imports.begin(), out.imports.end());
    return true;
}

bool IsSystemGraphicsLibrary(const std::string& soname) {
    static const char* const kForbidden[] = {"libGLESv1_CM", "libEGL", "libGL", "libGLX",
                                             "libOpenGL"};
    for (const char* base : kForbidden) {
        std::string prefix = std::string(base) + ".so";
        // The name must be the base plus ".so", alone or followed by a dot and a version.
        // "libEGL.so.1" matches, while "libEGL_mesa.so.0" does not because it departs right after
        // "libEGL".
        if (soname == prefix || soname.rfind(prefix + ".", 0) == 0) return true;
    }
    return false;
}

std::vector<std::string> CheckModule(const ElfDynamic& module,
                                     const std::vector<std::string>& intendedExports) {
    std::vector<std::string> problems;
    // Sets drop duplicates and fix the order, so a name listed twice gives one problem and the
    // messages come out sorted within each group.
    std::set<std::string> intended(intendedExports.begin(), intendedExports.end());
    std::set<std::string> actual(module.exports.begin(), module.exports.end());
    for (const auto& name : intended)
        if (!actual.count(name)) problems.push_back("missing export " + name);
    for (const auto& name : actual)
        if (!intended.count(name)) problems.push_back("unexpected export " + name);
    for (const auto& library : module.needed)
        if (IsSystemGraphicsLibrary(library)) problems.push_back("needs " + library);
    return problems;
}

bool ReadExportList(const std::string& path, std::vector<std::string>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    out.clear();
    for (std::string line; std::getline(in, line);) {
        // On a blank line the search returns npos and the erase empties the string. The next
        // search then also returns npos, which plus one wraps to 0, a valid position in an empty
        // string.
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        // Only a leading "#" marks a comment; one later in the line stays part of the name.
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line);
    }
    return true;
}

}  // namespace velkar::test
