// code_place.cpp - host side: the code place namer in use, and dladdr's as the default.
#include "host/platform/code_place.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// Atomic, so that one thread may install a namer while another is naming a place.
std::atomic<CodePlaceNamer> gNamer{nullptr};

std::string Hex(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string DladdrPlace(const void* address) {
    Dl_info info{};
    // An address in no loaded object is given as the bare number, such as 0x1234.
    if (!dladdr(address, &info) || !info.dli_fname)
        return Hex(reinterpret_cast<uintptr_t>(address));
    const char* slash = std::strrchr(info.dli_fname, '/');
    std::string place = slash ? slash + 1 : info.dli_fname;
    auto at = reinterpret_cast<uintptr_t>(address);
    // Counted from the object's load address, so it stays the same wherever the object is loaded:
    // base 0x7000 and address 0x8a2b give +0x1a2b.
    place += "+" + Hex(at - reinterpret_cast<uintptr_t>(info.dli_fbase));
    if (info.dli_sname && info.dli_saddr)
        place += std::string(" in ") + info.dli_sname + "+" +
                 Hex(at - reinterpret_cast<uintptr_t>(info.dli_saddr));
    return place;
}

}  // namespace

void SetCodePlaceNamer(CodePlaceNamer namer) { gNamer.store(namer); }

std::string NameCodePlace(const void* address) {
    // Loaded once, so that the pointer tested is the one called even if SetCodePlaceNamer swaps it
    // in between.
    if (CodePlaceNamer namer = gNamer.load()) return namer(address);
    return DladdrPlace(address);
}

}  // namespace host
