// main.cpp - host side: the velkar program, the handset platform's stand-in on a PC.
#include <string>
#include <vector>

#include "host/platform/stop_request.h"
#include "host/process/launcher_client.h"
#include "host/program/cli.h"
#include "host/program/command_table.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // First thing, where an applet may run: the applet's launcher loads while velkar starts up.
    if (host::MayRunAnApplet(args)) host::StartLauncherEarly();
    // Before any thread: SIGINT, SIGTERM and SIGHUP end the run as the window's quit does.
    host::InstallStopSignals();
    return host::EndProcess(host::RunCommandLine(args, stdout, stderr));
}
