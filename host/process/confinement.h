// confinement.h - host side, the applet's process: the confinement steps, around the two that
// are the process's own (Mesa's display, the signal handlers).
//
// The policy itself (which descriptors stay, the environment, Landlock's folders, the seccomp
// table) is the sandbox library's (host/sandbox/child_steps.h); this is where the applet's
// process calls it, in order, with what its run needs.
#pragma once

#include <functional>
#include <string>

namespace host {

struct ChildNeeds;

struct ConfinementSteps {
    int channel = -1;  // the one descriptor kept
    int output = -1;   // the pipe to velkar: stdout and stderr
    const ChildNeeds* needs = nullptr;
    std::function<bool(std::string* error)> initialiseDisplay;
    std::function<bool(std::string* error)> installFallbackHandler;
};

struct ConfinementOutcome {
    bool confined = false;
    std::string protections;  // the line velkar shows: which protections this kernel gave
};

bool ConfineAppletProcess(const ConfinementSteps& steps, ConfinementOutcome* outcome,
                          std::string* error);

}  // namespace host
