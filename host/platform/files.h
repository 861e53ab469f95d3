// files.h - host side: the file manager, reading files from the applet's own folder only.
//
// A name is opened only if it is a bare file name (no '/' or '\\', not "." or "..", not empty)
// that resolves, symbolic links followed, to a regular file inside the folder. Reads are
// buffered, so the one-byte File_Read calls of the image readers stay cheap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/ledger.h"

namespace host {

// The real path of name inside dir, or nothing when name may not be opened there.
std::optional<std::string> ResolveAppFile(const std::string& dir, const char* name);
// The whole file, through the same rules, if it is at most kMaxAppFileBytes (host_file.h).
std::optional<std::vector<uint8_t>> ReadAppFile(const std::string& dir, const std::string& name);

// The file manager of one applet's folder.
class FileService {
  public:
    FileService(Ledger& ledger, std::string appDir) : ledger_(ledger), dir_(std::move(appDir)) {}
    // Shell_CreateInstance for ClsFileMgr.
    int createManager(void** out);
    // A file the manager opens: a new file object, or null.
    File* open(const char* name, int mode);
    // The whole of a file in the folder (for the menu control's resource files).
    std::optional<std::vector<uint8_t>> read(const std::string& name) const {
        return ReadAppFile(dir_, name);
    }

  private:
    Ledger& ledger_;
    std::string dir_;
    // The folder, opened on the first open: files open relative to it.
    struct Folder {
        int fd = -1;
        Folder() = default;
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        ~Folder();
    } folder_;
};

}  // namespace host
