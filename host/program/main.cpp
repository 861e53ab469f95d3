// main.cpp - host side: the velkar program, the handset platform's stand-in on a PC.
#include <string>
#include <vector>

#include "host/program/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return host::RunCommandLine(args, stdout, stderr);
}
