// memory_sample.h - host side, velkar: how much private memory the applet's process holds.
//
// RssAnon of /proc/PID/status: the anonymous pages resident, i.e. what the applet and Mesa
// allocated, without the shared file pages of the driver and the libraries (which every
// process mapping them shares, and which the kernel can drop and read again).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host {

// RssAnon of pid in bytes; false when the process is gone or the line is missing.
bool ReadPrivateResident(pid_t pid, uint64_t* bytes);
// The same from the text of a status file (for tests and the reader above).
bool ParseRssAnon(const std::string& status, uint64_t* bytes);

}  // namespace host
