// window_plugin_test.cpp - test side: the window is a plug-in the program loads only when a
// window is wanted.
//
// A headless run and a listing map neither the plug-in nor SDL (the dynamic loader's own
// record, LD_DEBUG=libs, of the velkar program); asked for a window, the program reaches
// SDL's through the plug-in.
#include <cstdio>
#include <fstream>

#include "host/presenters/presenter.h"
#include "host/program/window_loader.h"
#include "host_test_util.h"

namespace {

// What the dynamic loader says it loaded for a velkar command line.
std::string LoadedLibraries(const std::string& args) {
    hosttest::TempDir dir;
    std::string log = dir / "ld.txt";
    std::string command = "env LD_DEBUG=libs LD_DEBUG_OUTPUT='" + log + "' DISPLAY= "
                          "WAYLAND_DISPLAY= '" VELKAR_PROGRAM "' " + args + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        all += hosttest::ReadFile(entry.path().string());
    return all;
}

TEST(WindowPlugin, AHeadlessRunAndAListingLoadNoSdl) {
    hosttest::TempDir out;
    for (std::string args : {std::string("list"),
                             "run '" VELKAR_SPINE_APP_DIR "' --headless --frames 1 --out '" +
                                 (out / "png") + "'"}) {
        std::string loaded = LoadedLibraries(args);
        EXPECT_NE(loaded.find("libEGL"), std::string::npos) << args << ": no loader record";
        EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << args;
        EXPECT_EQ(loaded.find("velkar_window"), std::string::npos) << args;
    }
}

bool Mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos) return true;
    return false;
}

TEST(WindowPlugin, AWindowComesFromThePluginOnlyWhenAskedFor) {
    EXPECT_FALSE(Mapped("velkar_window.so"));
    // No display named: no window, and nothing loaded to find that out.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_FALSE(host::WindowAvailable());
    EXPECT_FALSE(Mapped("velkar_window.so"));
    // SDL's offscreen driver shows nothing, yet makes a working presenter.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(host::WindowAvailable());
    std::string error;
    auto window = host::OpenWindowPresenter(&error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(Mapped("velkar_window.so"));
    EXPECT_TRUE(Mapped("libSDL2"));
    EXPECT_TRUE(window->interactive());
    host::RunPlan plan;
    plan.device.width = 8;
    plan.device.height = 8;
    ASSERT_TRUE(window->open(plan, &error)) << error;
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
