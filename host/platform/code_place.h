// code_place.h - host side: naming a place in the loaded code, for reports of the applet's calls.
//
// "velkar_hostile.so+0x1a2b in Spin()+0x1f": the object and offset, and the function where the
// namer knows it. The program installs a namer that reads the module's own symbol table (the
// crash report's); without one, dladdr names the object and the nearest exported symbol.
#pragma once

#include <string>

namespace host {

using CodePlaceNamer = std::string (*)(const void* address);

// The namer in use from now on (null: dladdr's).
void SetCodePlaceNamer(CodePlaceNamer namer);
std::string NameCodePlace(const void* address);

}  // namespace host
