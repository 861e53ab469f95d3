// precompiled_headers.cpp - host side: nothing of its own. Its target compiles the standard
// headers the host's layers share, once, for all of them (host/CMakeLists.txt).
