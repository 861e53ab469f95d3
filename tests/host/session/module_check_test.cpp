// module_check_test.cpp - test side: a module file that is cut short, still being written or
// damaged in its headers is refused before dlopen sees it; a whole one passes.
#include <elf.h>
#include <link.h>

#include <cstring>
#include <functional>

#include "host/session/module_check.h"
#include "test_files.h"

namespace {

using hosttest::ReadFile;
using hosttest::TempDir;
using hosttest::WriteFile;
using Ehdr = ElfW(Ehdr);
using Shdr = ElfW(Shdr);

std::string RealModule() { return ReadFile(VELKAR_02_APP_DIR "/velkar_02.so"); }

// Copied with memcpy because the bytes of a string need not be aligned for a header struct. The
// string must hold at least sizeof(Ehdr) bytes, which the damage test asserts before it runs a
// case.
Ehdr HeaderOf(const std::string& bytes) {
    Ehdr h;
    std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// Overwrites the front of the string in place, so its length stays the same and it must already
// hold a whole header.
void PutHeader(std::string* bytes, const Ehdr& h) { std::memcpy(&(*bytes)[0], &h, sizeof h); }

// One way to spoil a good module: damage edits a copy of its bytes, and why is a piece of text the
// refusal must contain.
struct DamageCase {
    const char* name;
    std::function<void(std::string*)> damage;
    const char* why;  // in the one-line error
};

const DamageCase kDamage[] = {
    {"cut one byte short", [](std::string* b) { b->resize(b->size() - 1); },
     "section table ends past"},
    {"cut where its section table starts (every segment whole)",
     [](std::string* b) { b->resize(HeaderOf(*b).e_shoff); }, "section table ends past"},
    {"cut inside its section table",
     [](std::string* b) { b->resize(HeaderOf(*b).e_shoff + sizeof(Shdr) + 7); },
     "section table ends past"},
    {"a section table said to lie past the end",
     [](std::string* b) {
         Ehdr h = HeaderOf(*b);
         // The file keeps its full length here; only the offset in the header is wrong.
         h.e_shoff = b->size() + 64;
         PutHeader(b, h);
     },
     "section table ends past"},
    {"section entries of the other class's size",
     [](std::string* b) {
         Ehdr h = HeaderOf(*b);
         h.e_shentsize =
             sizeof(Shdr) == sizeof(Elf64_Shdr) ? sizeof(Elf32_Shdr) : sizeof(Elf64_Shdr);
         PutHeader(b, h);
     },
     "section table of another class"},
    {"a section whose bytes lie past the end",
     [](std::string* b) {
         Ehdr h = HeaderOf(*b);
         // The last section that has bytes in the file.
         for (int i = h.e_shnum - 1; i > 0; --i) {
             Shdr s;
             std::memcpy(&s, b->data() + h.e_shoff + i * sizeof(Shdr), sizeof s);
             // A NOBITS section such as .bss takes no room in the file, so a huge size there would
             // not reach past the end.
             if (s.sh_type == SHT_NOBITS || s.sh_type == SHT_NULL) continue;
             // The ELF header fills the front of the file, so a section's bytes start after 0 and
             // this size must overrun: in a 5000-byte file, one at 1000 would end at 6000.
             s.sh_size = b->size();
             std::memcpy(&(*b)[h.e_shoff + i * sizeof(Shdr)], &s, sizeof s);
             return;
         }
     },
     "a section ends at byte"},
    {"of the other class",
     [](std::string* b) { (*b)[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64; },
     "built for another kind of machine"},
    {"only its header written yet", [](std::string* b) { b->resize(sizeof(Ehdr)); }, "cut short"},
};

TEST(ModuleCheck, AWholeModulePasses) {
    TempDir dir;
    WriteFile(dir / "m.so", RealModule());
    std::string error;
    EXPECT_TRUE(host::CheckModuleFile(dir / "m.so", &error)) << error;
}

TEST(ModuleCheck, ADamagedOrUnfinishedModuleIsRefusedInOneLine) {
    std::string module = RealModule();
    ASSERT_GT(module.size(), sizeof(Ehdr));
    ASSERT_GT(HeaderOf(module).e_shnum, 1);
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A fresh copy for each case, so that damage does not add up.
        std::string bytes = module;
        c.damage(&bytes);
        WriteFile(dir / "m.so", bytes);
        std::string error;
        EXPECT_FALSE(host::CheckModuleFile(dir / "m.so", &error));
        // rfind with position 0 matches only at the start, so this is a prefix check.
        EXPECT_EQ(error.rfind("velkar: cannot load " + (dir / "m.so") + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
