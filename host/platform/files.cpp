// files.cpp - host side: the sandboxed file manager and its buffered files.
#include "host/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/platform/input_file.h"
#include "host/platform/service_object.h"

namespace host {

namespace {

std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

bool IsBareName(const char* name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') return false;
    return true;
}

// Open a resolved path for reading: a regular file only (a FIFO or device could block or
// never end). Answers the descriptor or -1.
int OpenRegular(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

constexpr size_t kFileBuffer = 64 * 1024;

struct FileState {
    int fd;
    uint8_t* buffer;  // kFileBuffer bytes
    size_t start;     // next unread byte in buffer
    size_t end;       // bytes in buffer
    bool eof;
    ~FileState() {
        close(fd);
        delete[] buffer;
    }
};
using HostFile = HostObject<File, FileState>;

int32_t FileRead(File* self, void* buffer, uint32_t count) {
    FileState* f = &HostFile::Of(self)->state;
    // The readers take headers and run-length packets one byte per call: straight from the
    // buffer, with nothing else to decide.
    if (count == 1 && buffer && f->start < f->end) {
        *static_cast<uint8_t*>(buffer) = f->buffer[f->start++];
        return 1;
    }
    if (!buffer || count == 0) return 0;
    if (count > static_cast<uint32_t>(INT32_MAX)) count = INT32_MAX;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        if (f->start == f->end) {
            if (f->eof) break;
            // Large reads go straight through; small ones refill the buffer.
            if (count - done >= kFileBuffer) {
                ssize_t n = read(f->fd, out + done, count - done);
                if (n <= 0) {
                    f->eof = true;
                    break;
                }
                done += static_cast<uint32_t>(n);
                continue;
            }
            ssize_t n = read(f->fd, f->buffer, kFileBuffer);
            if (n <= 0) {
                f->eof = true;
                break;
            }
            f->start = 0;
            f->end = static_cast<size_t>(n);
        }
        size_t take = std::min<size_t>(f->end - f->start, count - done);
        std::memcpy(out + done, f->buffer + f->start, take);
        f->start += take;
        done += static_cast<uint32_t>(take);
    }
    return static_cast<int32_t>(done);
}

const FileOps kFileOps = {HostFile::kObjectOps, FileRead};

struct FileMgrState {
    FileService* service;
};
using HostFileMgr = HostObject<FileMgr, FileMgrState>;

File* FileMgrOpenFile(FileMgr* self, const char* name, int mode) {
    return HostFileMgr::Of(self)->state.service->open(name, mode);
}

const FileMgrOps kFileMgrOps = {HostFileMgr::kObjectOps, FileMgrOpenFile};

}  // namespace

std::optional<std::string> ResolveAppFile(const std::string& dir, const char* name) {
    if (!IsBareName(name)) return std::nullopt;
    auto root = RealPath(dir);
    if (!root) return std::nullopt;
    auto path = RealPath(*root + "/" + name);
    if (!path) return std::nullopt;
    // Followed links must still end inside the folder.
    std::string prefix = root->back() == '/' ? *root : *root + "/";
    if (path->size() <= prefix.size() || path->compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return path;
}

std::optional<std::vector<uint8_t>> ReadAppFile(const std::string& dir, const std::string& name) {
    auto path = ResolveAppFile(dir, name.c_str());
    if (!path) return std::nullopt;
    // Read whole, so capped: a sparse or endless file must not take the host's memory.
    std::optional<InputFile> file = InputFile::Open(*path, kMaxAppFileBytes, "app file", nullptr,
                                                  /*noFollow=*/true);
    if (!file) return std::nullopt;
    return file->readAll();
}

int FileService::createManager(void** out) {
    *out = HostFileMgr::Make(&kFileMgrOps, ledger_, ClsFileMgr, "file manager", 0, this);
    return StatusSuccess;
}

File* FileService::open(const char* name, int mode) {
    if (mode != FileModeRead) return nullptr;
    auto path = ResolveAppFile(dir_, name);
    if (!path) return nullptr;
    int fd = OpenRegular(*path);
    if (fd < 0) return nullptr;
    HostFile* f = HostFile::Make(&kFileOps, ledger_, 0, std::string("file ") + name, 0, fd,
                                 new uint8_t[kFileBuffer], size_t{0}, size_t{0}, false);
    return &f->iface;
}

}  // namespace host
