// module_check.h - host side: a module file checked before dlopen sees it.
//
// dlopen maps what the program headers promise; a file cut short (or still being written)
// then faults inside the loader. The check opens the file without blocking, wants a regular
// file, and an ELF shared object of this machine's class, byte order and architecture whose
// header, program headers, loaded segments, section table and sections all lie within the
// file (a linker writes the section table last, so a module still being written fails here).
#pragma once

#include <string>

namespace host {

// True when path may be handed to dlopen; else false and one line naming the file and why.
bool CheckModuleFile(const std::string& path, std::string* error);

}  // namespace host
