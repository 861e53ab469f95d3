// command_trace.cpp - host side: velkar trace FILE, a plain GL trace in the readable form.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "host/graphics/gl_trace.h"
#include "host/program/commands.h"

namespace host {

int TraceCommand(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    if (argv.size() != 3) {
        std::fprintf(err, "velkar: trace needs one file (a --gl-trace file, or -)\n");
        return 2;
    }
    std::ifstream file;
    std::istream* in = &std::cin;
    if (argv[2] != "-") {
        file.open(argv[2]);
        if (!file) {
            std::fprintf(err, "velkar: cannot read %s: %s\n", argv[2].c_str(), std::strerror(errno));
            return 1;
        }
        in = &file;
    }
    std::string line;
    while (std::getline(*in, line)) std::fprintf(out, "%s\n", ReadableTraceLine(line).c_str());
    return 0;
}

}  // namespace host
