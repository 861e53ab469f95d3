// path_clashes.h - host side: one file named twice by a run (a trace over the script, the
// recording over the capture, the JUnit report over a picture), refused before the run starts.
//
// What the run reads (the script, the settings file, the app's module and manifest, the expected
// pictures) and what it writes (the log, the traces, the recording, the capture, the JUnit
// report, and the files it names itself: the final and periodic pictures, the script's shots,
// the crash report, the dumped textures, diff images and updated expectations) are compared by
// their resolved paths (the folders' links followed; an output's own name is not, since a link
// there is replaced) and, for files that exist, by device and inode. "-" and files that are not
// regular (/dev/null, a FIFO) are written in place and may be shared.
#pragma once

#include <string>

#include "host/session/run_plan.h"
#include "host/session/script.h"

namespace host {

// The first clash in plan's run (script: its commands; settingsFile: the settings file read, or
// empty), as one line naming both ("velkar: --script and --gl-trace name the same file s.txt");
// empty when there is none. headless: the run writes its final picture.
std::string FindPathClash(const RunPlan& plan, const std::string& settingsFile,
                          const Script& script, bool headless);

}  // namespace host
