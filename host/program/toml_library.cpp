// toml_library.cpp - host side: toml++'s implementation, compiled once for the program.
//
// Every other file of velkar_host sees toml++ as declarations only (TOML_HEADER_ONLY=0), so the
// settings file's reader does not compile the TOML parser again.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
