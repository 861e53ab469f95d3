// confinement.cpp - host side, the applet's process: the sandbox library's steps, in order,
// with the process's own two between them.
#include "host/process/confinement.h"

#include <cstdlib>

#include "host/platform/own_executable.h"
#include "host/platform/plugin_loader.h"
#include "host/process/applet_child.h"
#include "host/sandbox/child_steps.h"

namespace host {

bool ConfineAppletProcess(const ConfinementSteps& steps, ConfinementOutcome* outcome,
                          std::string* error) {
    const ChildNeeds& needs = *steps.needs;
    sandbox::ChildPlan plan;
    plan.keepDescriptors = {steps.channel};
    plan.outputDescriptor = steps.output;
    plan.appFolder = needs.appFolder;
    plan.executable = OwnExecutable();
    // The text plug-in (FreeType) is loaded after the confinement, when the applet's menu first
    // draws: its folder stays readable.
    std::string text = FindPlugin("velkar_text.so");
    plan.pluginFolder = text.substr(0, text.rfind('/') + 1);
    if (!needs.moduleFolder.empty() && needs.moduleFolder != needs.appFolder)
        plan.alsoReadable.push_back(needs.moduleFolder);
    plan.shaderCacheFolder = needs.shaderCacheFolder;
    plan.renderThreads = needs.renderThreads;
    plan.confine = needs.confine;
    sandbox::ChildHooks hooks;
    hooks.initialiseDisplay = steps.initialiseDisplay;
    hooks.installFallbackHandler = steps.installFallbackHandler;
    sandbox::PreparedChild prepared;
    sandbox::Protections applied;
    if (!sandbox::StartConfinedChild(plan, hooks, &prepared, &applied, error)) return false;
    outcome->confined = applied.confined && (applied.seccomp || applied.landlockAbi > 0);
    outcome->protections = sandbox::DescribeProtections(applied);
    return true;
}

}  // namespace host
