// host_test_util.h - test side: what the host tests share: temporary folders, the test apps,
// quiet run handles, file helpers and what a run of the program loads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "frame/platform.h"
#include "host/session/app_folder.h"
#include "host/program/cli.h"
#include "host/session/session.h"
#include "host/session/session_testing.h"
#include "test_files.h"

namespace hosttest {

inline host::AppFolder LoadApp(const std::string& dir) {
    std::string error;
    auto app = host::LoadAppFolder(dir, &error);
    EXPECT_TRUE(app) << error;
    return app ? *app : host::AppFolder{};
}

inline host::AppFolder Spine() { return LoadApp(VELKAR_SPINE_APP_DIR); }
inline host::AppFolder Probe() { return LoadApp(VELKAR_PROBE_APP_DIR); }

// The log kept in memory, not printed.
inline host::RunHandles Quiet() {
    host::RunHandles handles;
    handles.log = nullptr;
    handles.captureLog = true;
    return handles;
}

// A session of app on plan (the default handset and the virtual clock unless it says).
inline std::unique_ptr<host::Session> Open(const host::AppFolder& app,
                                           const host::RunHandles& handles = Quiet(),
                                           host::RunPlan plan = host::RunPlan()) {
    std::string error;
    plan.app = app;
    auto session = host::Session::Open(plan, handles, &error);
    EXPECT_TRUE(session) << error;
    return session;
}

// Runs f as session's module, with the GL service's table the module would get.
inline void AsModuleWithGl(host::Session& session,
                           const std::function<void(const GLServiceOps&)>& f) {
    host::SessionTesting testing(session);
    testing.callAsModule([&] {
        void* service = nullptr;
        ASSERT_EQ(Shell_CreateInstance(testing.shell(), ClsGLService, &service), StatusSuccess);
        f(*static_cast<GLService*>(service)->ops);
        Object_Release(service);
    });
}

inline int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
}

// A FILE* into memory, read back as a string.
class MemoryFile {
  public:
    MemoryFile() : file_(tmpfile()) {}
    ~MemoryFile() {
        if (file_) fclose(file_);
    }
    FILE* get() const { return file_; }
    std::string text() const {
        fflush(file_);
        long end = ftell(file_);
        std::string s(static_cast<size_t>(end), '\0');
        rewind(file_);
        size_t n = fread(s.data(), 1, s.size(), file_);
        s.resize(n);
        fseek(file_, 0, SEEK_END);
        return s;
    }

  private:
    FILE* file_;
};

// What the velkar command line answered, run in-process.
struct Outcome {
    int status;
    std::string out, err;
};

// velkar ARGS... through host::RunCommandLine, its output and errors kept.
inline Outcome RunVelkar(std::vector<std::string> args) {
    MemoryFile out, err;
    args.insert(args.begin(), "velkar");
    int status = host::RunCommandLine(args, out.get(), err.get());
    return {status, out.text(), err.text()};
}

#ifdef VELKAR_PROGRAM
// The velkar program itself run with ARGS (a shell line), its output and errors kept.
inline Outcome RunProgram(const std::string& args) {
    TempDir dir;
    std::string command =
        std::string(VELKAR_PROGRAM) + " " + args + " >" + dir / "out" + " 2>" + dir / "err";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"),
            ReadFile(dir / "err")};
}

// What the dynamic loader says it loaded (LD_DEBUG=libs) for a velkar command line run with no
// display named; the run must succeed.
inline std::string LoadedLibraries(const std::string& args) {
    TempDir dir;
    std::string log = dir / "ld.txt";
    std::string command = "env LD_DEBUG=libs LD_DEBUG_OUTPUT='" + log + "' DISPLAY= "
                          "WAYLAND_DISPLAY= '" VELKAR_PROGRAM "' " + args + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        all += ReadFile(entry.path().string());
    return all;
}
#endif

}  // namespace hosttest
