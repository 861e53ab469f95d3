// main.cpp - host side: the velkar program, the handset platform's stand-in on a PC.
#include <string>
#include <vector>

#include "host/platform/stop_request.h"
#include "host/process/launcher_client.h"
#include "host/program/cli.h"

int main(int argc, char** argv) {
    // First thing: the applet's launcher loads while velkar starts up.
    host::StartLauncherEarly();
    // Before any thread: SIGINT, SIGTERM and SIGHUP end the run as the window's quit does.
    host::InstallStopSignals();
    std::vector<std::string> args(argv, argv + argc);
    return host::EndProcess(host::RunCommandLine(args, stdout, stderr));
}
