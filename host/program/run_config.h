// run_config.h - host side: everything one velkar run was asked for, as the options set it.
//
// Filled by the command line (options.cpp declares each option beside the field it sets) and
// read by the commands (command_run.cpp). Defaults here are the program's defaults.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/presenters/presenter.h"

#include "host/graphics/render_threads.h"
#include "host/program/expectations.h"

namespace host {

struct RunConfig {
    std::string commandLine;  // as given, for reports
    std::string app;          // a name or a folder; empty: the home screen
    bool all = false;         // the home screen shows the test modules too

    // Where the frames go.
    bool window = false, headless = false;
    // When the run ends (0: no limit).
    uint64_t frames = 0, ms = 0;
    // The screen.
    int width = 176, height = 220, depth = 16, scale = 0;
    bool landscape = false;
    // Input.
    std::string scriptFile, keys;
    // Output files.
    std::string outDir = "out";
    uint64_t shotEvery = 0;
    std::string logFile, eventTrace, glTrace;
    // Animated capture.
    std::string captureFile, captureFormat = "gif";
    uint64_t captureEvery = 1;
    // Time: the clock, its speed in a window, the window's drawing rate.
    bool realTime = false, virtualTime = false;
    double speed = 1;
    int fpsCap = 0;
    // Record and replay.
    std::string recordFile;
    // llvmpipe's rasteriser threads: kRenderThreadsAuto or a count (render_threads.h).
    int renderThreads = kRenderThreadsAuto;
    // Checks.
    bool strict = false;
    // The settings file (config_file.h) and the window's added keys.
    std::string configFile;
    std::vector<KeyBinding> keyBindings;

    // Where each setting came from, by its settings-file name ("depth": "FILE line 3", or
    // "command line"); settings not named here have their defaults.
    std::map<std::string, std::string> origins;
    // The applet's heap budget (--heap).
    uint64_t heapBytes = 256ull << 20;
    // Golden pictures and the JUnit report: --expect, --tolerance, --update-expect, --junit.
    ExpectOptions expect;
    // The inspector outside the window: --gl-trace-names, --dump-textures.
    std::string glTraceNames, dumpTextures;
};

}  // namespace host
