// mesa_limits_cache.h - host side (graphics): Mesa's limits kept in a file between runs, so that
// an applet's process need not make a context of its own to read them at every start.
//
// Reading the limits takes a context on a 1x1 pbuffer: about 10 ms of an applet process's
// start (BENCHMARKS.md, "Start-up, whole processes"). They depend only on Mesa's build and the
// environment it reads, so the file is keyed by both: the loaded driver files (device, inode,
// size and change time of each) and every MESA_, LIBGL_, GALLIUM_ and LP_ variable but
// LP_NUM_THREADS (velkar sets it per screen; no limit depends on it). A file whose key or form
// differs, or that does not read back whole, is ignored and the limits are read from Mesa again.
#pragma once

#include <string>

#include "host/graphics/gl_limits.h"

namespace host {

// The key of this process's Mesa, once its display is up ("" when no driver is found loaded).
std::string MesaLimitsKey();

// The limits kept in folder under key; false when there are none that fit.
bool ReadKeptMesaLimits(const std::string& folder, const std::string& key, GlLimits* limits);

// Keeps limits in folder under key (written beside and renamed into place; a failure is
// silent: the next run reads Mesa again).
void KeepMesaLimits(const std::string& folder, const std::string& key, const GlLimits& limits);

// The file's name in its folder.
constexpr const char* kMesaLimitsFile = "velkar-gl-limits.txt";

}  // namespace host
