// run_config.h - host side: everything one velkar run was asked for, as the options set it.
//
// Filled by the command line (options.cpp declares each option beside the field it sets) and
// read by the commands (command_run.cpp). Defaults here are the program's defaults.
#pragma once

#include <cstdint>
#include <string>

#include "host/graphics/render_threads.h"
#include "host/program/expectations.h"

namespace host {

struct RunConfig {
    std::string app;  // a name or a folder; empty: the home screen

    // Where the frames go.
    bool window = false, headless = false;
    // When the run ends (0: no limit).
    uint64_t frames = 0, ms = 0;
    // The screen.
    int width = 176, height = 220, depth = 16, scale = 0;
    // Input.
    std::string scriptFile, keys;
    // Output files.
    std::string outDir = "out";
    uint64_t shotEvery = 0;
    std::string logFile, eventTrace, glTrace;
    // Time.
    bool realTime = false, virtualTime = false;
    // llvmpipe's rasteriser threads: kRenderThreadsAuto or a count (render_threads.h).
    int renderThreads = kRenderThreadsAuto;
    // Checks.
    bool strict = false;
    // The applet's heap budget (--heap).
    uint64_t heapBytes = 256ull << 20;
    // Golden pictures and the JUnit report: --expect, --tolerance, --update-expect, --junit.
    ExpectOptions expect;
    // The inspector outside the window: --gl-trace-names, --dump-textures.
    std::string glTraceNames, dumpTextures;
};

}  // namespace host
