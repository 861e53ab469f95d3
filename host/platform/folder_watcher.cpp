// folder_watcher.cpp - host side: inotify on one folder, and the rule that a change has settled.
#include "host/platform/folder_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace host {

// Watches one folder through a non-blocking inotify descriptor and turns bursts of events into one
// answer per change. Each poll drains the queued events, collecting file names, then compares a
// fresh listing of sizes with the previous one. Either kind of activity restarts the quiet time,
// but sizes are compared only once an event has made a change pending.
std::optional<FolderWatcher> FolderWatcher::Open(const std::string& dir, std::string* error) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "velkar: cannot watch " + dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    uint32_t mask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM |
                    IN_DELETE | IN_ATTRIB | IN_ONLYDIR;
    if (inotify_add_watch(fd, dir.c_str(), mask) < 0) {
        if (error) *error = "velkar: cannot watch " + dir + ": " + std::strerror(errno);
        close(fd);
        return std::nullopt;
    }
    FolderWatcher watcher(fd, dir);
    // Listed after the watch is in place, so a change made during the listing still leaves an
    // event queued.
    watcher.lastSizes_ = watcher.sizes();
    return watcher;
}

FolderWatcher::FolderWatcher(FolderWatcher&& other) noexcept
    : fd_(other.fd_),
      dir_(std::move(other.dir_)),
      pending_(other.pending_),
      quietSince_(other.quietSince_),
      lastSizes_(std::move(other.lastSizes_)),
      changed_(std::move(other.changed_)),
      lastChanged_(std::move(other.lastChanged_)) {
    // The moved-from watcher's destructor must not close the descriptor now owned here.
    other.fd_ = -1;
}

FolderWatcher::~FolderWatcher() {
    if (fd_ >= 0) close(fd_);
}

std::map<std::string, uint64_t> FolderWatcher::sizes() const {
    std::map<std::string, uint64_t> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc)) continue;
        uint64_t size = entry.file_size(fileEc);
        if (!fileEc) out[entry.path().filename().string()] = size;
    }
    return out;
}

bool FolderWatcher::drain() {
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        // With the queue empty, the non-blocking read fails rather than waits, which ends the
        // loop.
        if (n <= 0) break;
        any = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len) {
                std::string name(e->name);
                // The added spaces make whole names match: "a.bin" is not taken as present because
                // "data.bin" is.
                if ((" " + changed_ + " ").find(" " + name + " ") == std::string::npos)
                    changed_ += (changed_.empty() ? "" : " ") + name;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return any;
}

bool FolderWatcher::settled(uint64_t nowMs) {
    bool events = drain();
    if (events) {
        pending_ = true;
        quietSince_ = nowMs;
    }
    if (!pending_) return false;
    // A file still growing (or shrinking) without an event seen yet: not settled.
    std::map<std::string, uint64_t> now = sizes();
    if (now != lastSizes_) {
        lastSizes_ = std::move(now);
        quietSince_ = nowMs;
        return false;
    }
    // With an event at 1000 and a size change seen at 1200, a poll at 1499 answers false and one
    // at 1500 true.
    if (events || nowMs - quietSince_ < kSettleMs) return false;
    pending_ = false;
    lastChanged_ = std::move(changed_);
    // A moved-from string has no guaranteed content, so it is emptied for the next change.
    changed_.clear();
    return true;
}

}  // namespace host
