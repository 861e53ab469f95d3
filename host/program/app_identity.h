// app_identity.h - host side (velkar's, never the applet's process): what a snapshot says it
// was taken with: the module's size and SHA-256, every other file of the app folder's, and the
// check of a snapshot against the app folder as it is now.
#pragma once

#include <string>
#include <vector>

#include "host/session/app_folder.h"
#include "host/session/snapshot.h"

namespace host {

// The largest app file hashed (a module is capped lower, by kMaxModuleBytes).
constexpr uint64_t kMaxIdentifiedBytes = 1ull << 30;

// app's module and its other files (the folder and its subfolders, regular files, by relative
// name, sorted). False and a one-line error naming the file that could not be read.
bool IdentifyApp(const AppFolder& app, FileIdentity* module, std::vector<FileIdentity>* files,
                 std::string* error);

// How a snapshot fits the app folder as it is now: "" when it was taken with the same module
// and files; else one line naming both identities (the module's first: another build).
std::string SnapshotMismatch(const Snapshot& snapshot, const FileIdentity& module,
                             const std::vector<FileIdentity>& files, const std::string& source);

}  // namespace host
