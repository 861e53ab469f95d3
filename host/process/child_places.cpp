// child_places.cpp - host side, velkar: the child's objects and their symbols.
#include "host/process/child_places.h"

#include <link.h>

#include <algorithm>
#include <memory>

#include "host/platform/code_place.h"
#include "host/platform/own_executable.h"

namespace host {

namespace {

// Lists the objects loaded in a process and names addresses by object, offset and function.
// dl_iterate_phdr calls NoteObject for each object, which records the span of its loadable
// segments; ChildPlaces searches those spans and reads an object's symbols on first use. For this
// process, a global ChildPlaces is filled before NameOwnPlace is registered to answer from it.
int NoteObject(dl_phdr_info* info, size_t, void* data) {
    auto* objects = static_cast<std::vector<ChildObject>*>(data);
    uint64_t low = UINT64_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type != PT_LOAD) continue;
        low = std::min<uint64_t>(low, info->dlpi_addr + p.p_vaddr);
        high = std::max<uint64_t>(high, info->dlpi_addr + p.p_vaddr + p.p_memsz);
    }
    if (low >= high) return 0;
    std::string name = info->dlpi_name ? info->dlpi_name : "";
    // The dynamic linker reports the main program with an empty name, but its path is needed later
    // to read its symbols.
    if (name.empty()) name = OwnExecutable();
    objects->push_back(ChildObject{low, high, info->dlpi_addr, name});
    return 0;
}

std::unique_ptr<ChildPlaces> gOwnPlaces;

std::string NameOwnPlace(const void* address) {
    auto at = reinterpret_cast<uint64_t>(address);
    // A return address: the call is the byte before it.
    return gOwnPlaces ? gOwnPlaces->place(at, at - 1) : Hex(at);
}

}  // namespace

std::vector<ChildObject> ObjectsOfThisProcess() {
    std::vector<ChildObject> objects;
    dl_iterate_phdr(NoteObject, &objects);
    return objects;
}

void NameCodePlacesOfThisProcess() {
    gOwnPlaces = std::make_unique<ChildPlaces>();
    // A snapshot: an object loaded after this is not found, and its addresses come out as bare
    // hex.
    gOwnPlaces->set(ObjectsOfThisProcess());
    SetCodePlaceNamer(NameOwnPlace);
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void ChildPlaces::set(std::vector<ChildObject> objects) {
    objects_ = std::move(objects);
    // The cache is keyed by index into objects_, so old entries would name functions of the wrong
    // object.
    symbols_.clear();
}

const std::vector<FunctionSymbol>& ChildPlaces::symbolsOf(size_t object) {
    auto it = symbols_.find(object);
    if (it != symbols_.end()) return it->second;
    // The first object is the launcher's executable: its names as the linker has them.
    return symbols_[object] = ReadFunctionSymbols(objects_[object].path, object != 0);
}

std::string ChildPlaces::place(uint64_t address, uint64_t lookup, const std::string& fallback) {
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ChildObject& o = objects_[i];
        if (lookup < o.start || lookup >= o.end) continue;
        size_t slash = o.path.rfind('/');
        std::string text = (slash == std::string::npos ? o.path : o.path.substr(slash + 1)) +
                           "+" + Hex(address - o.base);
        // lookup picks the function, address gives the printed offsets. With base 0x10000, address
        // 0x11234, lookup 0x11233 and a function starting at 0x1200, the text ends "+0x1234 in",
        // the name and "+0x34".
        if (const FunctionSymbol* sym = SymbolAt(symbolsOf(i), lookup - o.base))
            return text + " in " + sym->name + "+" + Hex(address - o.base - sym->start);
        if (!fallback.empty()) text += " in " + fallback;
        return text;
    }
    return fallback.empty() ? Hex(address) : Hex(address) + " in " + fallback;
}

}  // namespace host
