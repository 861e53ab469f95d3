// applets.h - test side: the three built applets as the robustness tests see them.
//
// Each entry names a module, its class, the module file and app folder of this build, and the
// few points where the scripted runs must treat it differently (the triangle draws only after
// its menu command; the cube and the skybox draw from the start).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace velkar::robust {

struct AppletCase {
    std::string name;  // "velkar_02"
    ClassId classId = 0;
    std::string modulePath;     // the built module
    std::string appDir;         // its app folder with the data files
    bool drawsAtStart = false;  // false: frames only after EvtCommand with the menu item
    uint16_t menuItem = 0;      // the menu item that starts drawing (triangle)
    std::string startedLine;    // the log line that shows a complete start-up; empty: none
};

const std::vector<AppletCase>& AllApplets();
const AppletCase& Applet(const std::string& name);

// The data files of an app folder (everything but the module and the manifest), by name.
std::map<std::string, std::vector<uint8_t>> ReadDataFiles(const std::string& appDir);

}  // namespace velkar::robust
