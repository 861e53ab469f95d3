// child_places.cpp - host side, velkar: the child's objects and their symbols.
#include "host/supervisor/child_places.h"

namespace host {

// Turns an address in the child into text such as object+offset in function+offset, for the
// report. set takes the list of loaded objects, place finds the one that holds an address, and
// symbolsOf reads that object's symbols on first use and keeps them.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void ChildPlaces::set(std::vector<ChildObject> objects) {
    objects_ = std::move(objects);
    // The cache is keyed by index in objects_, so a new list makes its entries meaningless.
    symbols_.clear();
}

const std::vector<FunctionSymbol>& ChildPlaces::symbolsOf(size_t object) {
    auto it = symbols_.find(object);
    if (it != symbols_.end()) return it->second;
    // The first object is the launcher's executable: its names as the linker has them.
    return symbols_[object] = ReadFunctionSymbols(objects_[object].path, object != 0);
}

// lookup picks the object and the function, while address is what gets printed. With base 0x1000,
// address 0x1010 and a function at 0x8, the text ends in +0x10 in name+0x8.
std::string ChildPlaces::place(uint64_t address, uint64_t lookup, const std::string& fallback) {
    for (size_t i = 0; i < objects_.size(); ++i) {
        const ChildObject& o = objects_[i];
        if (lookup < o.start || lookup >= o.end) continue;
        size_t slash = o.path.rfind('/');
        std::string text = (slash == std::string::npos ? o.path : o.path.substr(slash + 1)) +
                           "+" + Hex(address - o.base);
        if (const FunctionSymbol* sym = SymbolAt(symbolsOf(i), lookup - o.base))
            return text + " in " + sym->name + "+" + Hex(address - o.base - sym->start);
        if (!fallback.empty()) text += " in " + fallback;
        return text;
    }
    return fallback.empty() ? Hex(address) : Hex(address) + " in " + fallback;
}

}  // namespace host
