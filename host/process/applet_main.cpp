// applet_main.cpp - host side, the launcher process: velkar_applet, the program velkar starts
// first thing and asks for one process per applet run.
#include "host/process/applet_child.h"
#include "host/process/applet_run.h"
#include "host/process/launcher_loop.h"

int main(int argc, char** argv) {
    const host::ChildRun run = host::AppletRun();
    return host::LauncherMain(argc, argv, [&run](int channel, int frames, int output) {
        return host::AppletChildMain(channel, frames, output, run);
    });
}
