// module_check.cpp - host side: the ELF checks of a module file before it is loaded.
#include "host/session/module_check.h"

#include <elf.h>
#include <link.h>

#include <optional>
#include <vector>

#include "host/platform/input_file.h"

namespace host {

namespace {

// This machine's kind of shared object (link.h's ElfW follows the build's word size).
using Ehdr = ElfW(Ehdr);
using Phdr = ElfW(Phdr);
using Shdr = ElfW(Shdr);
#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#elif defined(__arm__)
constexpr int kMachine = EM_ARM;
#else
// A negative value skips only the architecture comparison; class and byte order are still
// compared.
constexpr int kMachine = -1;  // not checked
#endif
// Taken from the pointer size, so a 64-bit build accepts only 64-bit modules.
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

}  // namespace

// Works from the header outwards, and each table's bounds are checked before it is read. The first
// failure ends the check with its reason in error, which may be null.
bool CheckModuleFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot load " + path + ": " + why;
        return false;
    };
    std::string openError;
    std::optional<InputFile> file = InputFile::Open(path, kMaxModuleBytes, "the module", &openError);
    if (!file) {
        // Open's message is passed on as it is, without fail's prefix.
        if (error) *error = openError;
        return false;
    }
    Ehdr h;
    if (file->size() < sizeof h || !file->readAt(0, &h, sizeof h))
        return fail("shorter than an ELF header; not a module");
    if (h.e_ident[EI_MAG0] != ELFMAG0 || h.e_ident[EI_MAG1] != ELFMAG1 ||
        h.e_ident[EI_MAG2] != ELFMAG2 || h.e_ident[EI_MAG3] != ELFMAG3)
        return fail("not an ELF file; not a module");
    if (h.e_ident[EI_CLASS] != kClass || h.e_ident[EI_DATA] != kData ||
        (kMachine >= 0 && h.e_machine != kMachine))
        return fail("built for another kind of machine");
    if (h.e_type != ET_DYN) return fail("not a shared object (build it as a module)");
    // The table is read below as an array of Phdr, so its entry size must match exactly.
    if (h.e_phentsize != sizeof(Phdr) || h.e_phnum == 0)
        return fail("no program headers; the file is damaged");
    uint64_t size = file->size();
    // The count is widened to 64 bits before multiplying. In a 64-bit file, 13 headers of 56 bytes
    // at offset 64 end at 64+728=792, so the file needs at least 792 bytes.
    uint64_t tableEnd = static_cast<uint64_t>(h.e_phoff) + uint64_t{h.e_phnum} * sizeof(Phdr);
    if (h.e_phoff > size || tableEnd > size)
        return fail("cut short: its program headers end past the file's " +
                    std::to_string(size) + " bytes");
    std::vector<Phdr> headers(h.e_phnum);
    if (!file->readAt(h.e_phoff, headers.data(), headers.size() * sizeof(Phdr)))
        return fail("cannot read its program headers");
    for (const Phdr& p : headers) {
        // Other segment types are not checked for bounds here.
        if (p.p_type != PT_LOAD && p.p_type != PT_DYNAMIC) continue;
        uint64_t end = static_cast<uint64_t>(p.p_offset) + p.p_filesz;
        // The last comparison catches a sum that wrapped: offset 0x1000 with a size of 2^64-0x800
        // ends at 0x800, which would pass as within the file.
        if (p.p_offset > size || end > size || end < p.p_offset)
            return fail("cut short: a segment ends at byte " + std::to_string(end) +
                        ", past the file's " + std::to_string(size) + " bytes");
    }
    // The section table comes last in a linked file: a module still being written, or cut
    // short, lacks it (or its end) even when every segment is already whole. (A module stripped
    // of its sections has none to check.)
    if (h.e_shnum == 0) return true;
    if (h.e_shentsize != sizeof(Shdr))
        return fail("a section table of another class; the file is damaged");
    // With 64-byte entries, 30 sections at offset 14000 end at 15920; a file of only 15000 bytes
    // is refused, though its segments may be complete.
    uint64_t sectionsEnd = static_cast<uint64_t>(h.e_shoff) + uint64_t{h.e_shnum} * sizeof(Shdr);
    if (h.e_shoff > size || sectionsEnd > size)
        return fail("cut short: its section table ends past the file's " + std::to_string(size) +
                    " bytes");
    std::vector<Shdr> sections(h.e_shnum);
    if (!file->readAt(h.e_shoff, sections.data(), sections.size() * sizeof(Shdr)))
        return fail("cannot read its section table");
    for (const Shdr& s : sections) {
        // A NOBITS section such as .bss takes no room in the file, so its size may rightly reach
        // past the end; a NULL entry describes no section.
        if (s.sh_type == SHT_NOBITS || s.sh_type == SHT_NULL) continue;
        uint64_t end = static_cast<uint64_t>(s.sh_offset) + s.sh_size;
        // Guards against a wrapped sum in the same way as the segment check.
        if (s.sh_offset > size || end > size || end < s.sh_offset)
            return fail("cut short: a section ends at byte " + std::to_string(end) +
                        ", past the file's " + std::to_string(size) + " bytes");
    }
    return true;
}

}  // namespace host
