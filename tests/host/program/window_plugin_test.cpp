// window_plugin_test.cpp - test side: the window is a plug-in the program loads only when a
// window is wanted.
//
// A headless run and a listing map neither the plug-in nor SDL (the dynamic loader's own
// record, LD_DEBUG=libs, of the velkar program); asked for a window, the program reaches
// SDL's through the plug-in. The plug-in holds no copy of the host's code: it takes the
// presenters, the session and the drawing code from the program.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "elf_dynamic.h"
#include "host/presenters/presenter.h"
#include "host/presenters/window_plugin.h"
#include "host/program/window_loader.h"
#include "host_test_util.h"

namespace {

TEST(WindowPlugin, AHeadlessRunAndAListingLoadNoSdl) {
    hosttest::TempDir out;
    for (std::string args : {std::string("list"),
                             "run '" VELKAR_SPINE_APP_DIR "' --headless --frames 1 --out '" +
                                 (out / "png") + "'"}) {
        std::string loaded = hosttest::LoadedLibraries(args);
        EXPECT_NE(loaded.find("libEGL"), std::string::npos) << args << ": no loader record";
        EXPECT_EQ(loaded.find("libSDL2"), std::string::npos) << args;
        EXPECT_EQ(loaded.find("velkar_window"), std::string::npos) << args;
    }
}

TEST(WindowPlugin, TakesTheHostsCodeFromTheProgramAndExportsOnlyItsEntry) {
    velkar::test::ElfDynamic plugin, program;
    std::string error;
    ASSERT_TRUE(velkar::test::ReadElfDynamic(VELKAR_WINDOW_PLUGIN_FILE, plugin, error)) << error;
    ASSERT_TRUE(velkar::test::ReadElfDynamic(VELKAR_PROGRAM, program, error)) << error;
    std::vector<std::string> hostImports;
    for (const std::string& name : plugin.imports)
        if (name.rfind("_ZN4host", 0) == 0) hostImports.push_back(name);
    // It calls into the presenters (a shot's PNG), the session's inspector model and the
    // platform's drawing, each the one the program holds and exports.
    for (const char* wanted :
         {"_ZN4host9Presenter12writePicture", "_ZN4host12RunStateName", "_ZN4host6Canvas4fill"}) {
        bool imported = false;
        for (const std::string& name : hostImports) imported |= name.rfind(wanted, 0) == 0;
        EXPECT_TRUE(imported) << wanted << " is not taken from the program";
    }
    for (const std::string& name : hostImports)
        EXPECT_TRUE(std::binary_search(program.exports.begin(), program.exports.end(), name))
            << name << " is not among the program's exports";
    for (const std::string& name : plugin.exports)
        EXPECT_NE(name.rfind("_ZN4host", 0), 0u) << "the plug-in defines " << name;
    EXPECT_TRUE(std::binary_search(plugin.exports.begin(), plugin.exports.end(),
                                   std::string(VELKAR_WINDOW_PLUGIN_ENTRY)));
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
