// confinement.cpp - host side, the applet's process: the steps in order. Until the sandbox
// library is in the tree this puts the descriptors in place and runs the process's own two
// steps; Landlock and seccomp come with the sandbox library.
#include "host/process/confinement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "host/process/applet_child.h"

namespace host {

bool ConfineAppletProcess(const ConfinementSteps& steps, ConfinementOutcome* outcome,
                          std::string* error) {
    int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        close(null);
    }
    if (steps.output >= 0) {
        dup2(steps.output, 1);
        dup2(steps.output, 2);
        close(steps.output);
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    if (steps.initialiseDisplay && !steps.initialiseDisplay(error)) return false;
    if (steps.installFallbackHandler && !steps.installFallbackHandler(error)) return false;
    outcome->confined = false;
    outcome->protections = "none";
    return true;
}

}  // namespace host
