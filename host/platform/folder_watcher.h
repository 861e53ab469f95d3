// folder_watcher.h - host side (velkar's own files): one folder watched with inotify, told as
// "changed and settled" once its files have kept their sizes for a while.
//
// A rebuild either writes a new file and renames it over the old one, or rewrites the file in
// place (truncate, then write in pieces): both are seen (IN_MOVED_TO, IN_CREATE, IN_MODIFY,
// IN_CLOSE_WRITE, IN_DELETE, IN_ATTRIB). A change is settled when no event came and no regular
// file's size changed for kSettleMs; only then may the caller look at the files. The folder
// alone is watched, not its subfolders. The clock is the caller's, so the rule can be tested.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace host {

class FolderWatcher {
  public:
    // How long the files must keep their sizes after a change.
    static constexpr uint64_t kSettleMs = 300;

    // Watches dir; nullopt and "velkar: cannot watch DIR: why" when inotify refuses.
    static std::optional<FolderWatcher> Open(const std::string& dir, std::string* error);
    FolderWatcher(FolderWatcher&& other) noexcept;
    FolderWatcher& operator=(FolderWatcher&&) = delete;
    ~FolderWatcher();

    // The inotify descriptor, readable when something happened (for a poll of the caller's).
    int fd() const { return fd_; }
    // Takes the events that came; true once a change has settled at nowMs (each change is told
    // once). Call it often (every 100 ms or so) while a change is pending.
    bool settled(uint64_t nowMs);
    // A change was seen and has not settled yet.
    bool pending() const { return pending_; }
    // The names of the files that changed since the last settled change, space-separated.
    const std::string& changedNames() const { return lastChanged_; }

  private:
    FolderWatcher(int fd, std::string dir) : fd_(fd), dir_(std::move(dir)) {}
    std::map<std::string, uint64_t> sizes() const;
    bool drain();  // true when an event came

    int fd_ = -1;
    std::string dir_;
    bool pending_ = false;
    uint64_t quietSince_ = 0;
    std::map<std::string, uint64_t> lastSizes_;
    std::string changed_, lastChanged_;
};

}  // namespace host
