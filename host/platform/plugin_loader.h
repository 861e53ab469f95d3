// plugin_loader.h - host side: velkar's own plug-ins (the window, the text drawing, PNG files,
// animated captures), each a shared object loaded the first time it is used.
//
// What a run does not use is never mapped: a headless run loads no SDL, a run whose applet
// draws no menu no FreeType, a run that writes nothing no libpng. Each plug-in is found by its
// file name beside the program (build/host/ in the build), in ../lib/velkar/ (an installed
// P/bin/velkar), then where the build made it; it is never a system library's name, so that
// the package's dependencies stay those its installed files name.
#pragma once

#include <string>

namespace host {

// The first place among those above where the file exists ("" when none).
std::string FindPlugin(const std::string& fileName);

// Loads fileName once per process and answers the table its entry function gives, whose first
// member is an int that must equal version (a plug-in of another build is refused). Null and
// a one-line error naming the plug-in when it is missing or does not load; what names the
// plug-in's purpose in that error ("the PNG plug-in"). Safe from any thread; the plug-in stays
// loaded until the process ends.
const void* LoadPlugin(const std::string& fileName, const char* entry, int version,
                       const std::string& what, std::string* error);

// The same, typed: Table's first member is its int version.
template <class Table>
const Table* LoadPluginTable(const std::string& fileName, const char* entry, int version,
                             const std::string& what, std::string* error) {
    return static_cast<const Table*>(LoadPlugin(fileName, entry, version, what, error));
}

}  // namespace host
