// child_places.h - host side, both processes: addresses in the applet's process named as places.
//
// The child tells velkar at start where each object is loaded (its module among them); velkar
// reads the objects' symbol tables from their files itself, when a report first needs them,
// and names an address "velkar_crash.so+0x1234 in FaultOnPurpose()+0x10". The launcher's own
// functions keep their linker names, as in velkar's own reports (c++filt reads them). The
// applet's process names the places of its platform services' reports the same way
// (NameCodePlacesOfThisProcess).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/process/elf_symbols.h"

namespace host {

struct ChildObject {
    uint64_t start = 0, end = 0, base = 0;
    std::string path;
};

class ChildPlaces {
  public:
    // The objects as the child reported them; program is the child's executable (its first).
    void set(std::vector<ChildObject> objects);
    const std::vector<ChildObject>& objects() const { return objects_; }
    // address named; lookup is the address to find (a return address minus one lies in the
    // call), fallback the function's name when no symbol table has it.
    std::string place(uint64_t address, uint64_t lookup, const std::string& fallback = "");

  private:
    const std::vector<FunctionSymbol>& symbolsOf(size_t object);
    std::vector<ChildObject> objects_;
    std::map<size_t, std::vector<FunctionSymbol>> symbols_;
};

// This process's loaded objects (dl_iterate_phdr), its executable first.
std::vector<ChildObject> ObjectsOfThisProcess();
// From now on the platform services name code places (code_place.h) with these objects'
// symbol tables; call once the module is loaded.
void NameCodePlacesOfThisProcess();

// "0x1a2b" (lower case, no padding).
std::string Hex(uint64_t value);

}  // namespace host
