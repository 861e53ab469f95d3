// sandbox_fixture.h - test side: the folders a confined test child is given (an app folder with
// a data file, a shader cache folder not made yet) and one outside them with a secret.
#pragma once

#include <unistd.h>

#include <string>

#include "host/sandbox/child_steps.h"
#include "test_files.h"

namespace sandboxtest {

class SandboxFolders {
  public:
    SandboxFolders() {
        std::filesystem::create_directories(app());
        std::filesystem::create_directories(outside());
        hosttest::WriteFile(appFile(), kAppText);
        hosttest::WriteFile(secret(), kSecretText);
        hosttest::WriteFile(removable(), kSecretText);
    }
    std::string app() const { return root_ / "app"; }
    std::string appFile() const { return app() + "/data.txt"; }
    std::string cache() const { return root_ / "cache/mesa"; }
    std::string outside() const { return root_ / "outside"; }
    std::string secret() const { return outside() + "/secret.txt"; }
    std::string removable() const { return outside() + "/removable.txt"; }

    // The plan a test child confines itself by: the checks' report pipe kept, its output pipe on
    // 1 and 2, this test program as velkar's executable.
    host::sandbox::ChildPlan plan(int reportFd, int outputFd) const {
        host::sandbox::ChildPlan plan;
        plan.keepDescriptors = {reportFd};
        plan.outputDescriptor = outputFd;
        plan.appFolder = app();
        plan.executable = std::filesystem::read_symlink("/proc/self/exe");
        plan.shaderCacheFolder = cache();
        plan.renderThreads = 0;
        return plan;
    }

    static constexpr const char* kAppText = "the applet's own data\n";
    static constexpr const char* kSecretText = "the user's secret\n";

  private:
    hosttest::TempDir root_;
};

}  // namespace sandboxtest
