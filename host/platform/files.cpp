// files.cpp - host side: the sandboxed file manager and its buffered files.
#include "host/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// Keep a descriptor only if it is a regular file (a FIFO or device could block or never end;
// O_NONBLOCK kept the open itself from blocking, and means nothing to a regular file's reads).
int RegularOnly(int fd) {
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;

// Open a resolved path for reading: a regular file only. Answers the descriptor or -1.
int OpenRegular(const std::string& path) { return RegularOnly(open(path.c_str(), kOpenFlags)); }

constexpr size_t kFileBuffer = 64 * 1024;
// The first fill of a file's buffer: enough for any header, little to give back when the
// pixel data that follows goes straight from the file instead.
constexpr size_t kFirstFill = 4096;
// A read at least this long is served straight from the file into the caller's memory; the
// bytes already in the buffer are given back to the file first (a copy out of the buffer at
// whatever offset a header left would cost more than the read itself).
constexpr size_t kDirectRead = 16 * 1024;

// One buffer is kept for the next file when a file closes: an app opens its files one after
// the other, so a session pays for a buffer once.
thread_local std::unique_ptr<uint8_t[]> tSpareBuffer;

struct FileState {
    // The unread bytes of the buffer, [next, end): first, so that a one-byte read reaches them
    // at the smallest offsets of the file object and needs no other field.
    const uint8_t* next;
    const uint8_t* end;
    uint8_t* buffer;  // kFileBuffer bytes, once a read needs it
    int fd;
    bool eof;
    bool filled;  // the buffer was filled once (later fills take kFileBuffer)
    ~FileState() {
        close(fd);
        if (buffer && !tSpareBuffer)
            tSpareBuffer.reset(buffer);
        else
            delete[] buffer;
    }
};
using HostFile = HostObject<File, FileState>;

// Every read but a one-byte one the buffer can answer; kept out of FileRead so that the
// one-byte path saves and restores no registers.
__attribute__((noinline)) int32_t FileReadMore(File* self, void* buffer, uint32_t count) {
    FileState* f = &HostFile::Of(self)->state;
    if (!buffer || count == 0) return 0;
    if (count > static_cast<uint32_t>(INT32_MAX)) count = INT32_MAX;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // A large read: what the buffer holds goes back to the file, and the whole read comes
    // straight from it.
    if (count >= kDirectRead && f->next < f->end &&
        lseek(f->fd, -static_cast<off_t>(f->end - f->next), SEEK_CUR) >= 0)
        f->next = f->end;
    while (done < count) {
        if (f->next == f->end) {
            if (f->eof) break;
            // Large reads go straight through; small ones refill the buffer.
            if (count - done >= kDirectRead) {
                ssize_t n = read(f->fd, out + done, count - done);
                if (n <= 0) {
                    f->eof = true;
                    break;
                }
                done += static_cast<uint32_t>(n);
                continue;
            }
            if (!f->buffer)
                f->buffer = tSpareBuffer ? tSpareBuffer.release() : new uint8_t[kFileBuffer];
            ssize_t n = read(f->fd, f->buffer, f->filled ? kFileBuffer : kFirstFill);
            f->filled = true;
            if (n <= 0) {
                f->eof = true;
                break;
            }
            f->next = f->buffer;
            f->end = f->buffer + n;
        }
        size_t take = std::min<size_t>(static_cast<size_t>(f->end - f->next), count - done);
        std::memcpy(out + done, f->next, take);
        f->next += take;
        done += static_cast<uint32_t>(take);
    }
    return static_cast<int32_t>(done);
}

// The readers take headers and run-length packets one byte per call: straight from the buffer,
// with nothing else to decide (count, a byte left, somewhere to put it), in about ten
// instructions and no register saved.
int32_t FileRead(File* self, void* buffer, uint32_t count) {
    FileState* f = &HostFile::Of(self)->state;
    if (count == 1 && f->next < f->end && buffer) {
        *static_cast<uint8_t*>(buffer) = *f->next++;
        return 1;
    }
    return FileReadMore(self, buffer, count);
}

constexpr char kRead[] = "File_Read";

template <bool kLive>
constexpr FileOps kFileOps = {kLive ? HostFile::kObjectOps : HostFile::kDeadObjectOps,
                              Operation<HostFile, FileRead, kRead, 0>::Entry<kLive>};

struct FileMgrState {
    FileService* service;
};
using HostFileMgr = HostObject<FileMgr, FileMgrState>;

File* FileMgrOpenFile(FileMgr* self, const char* name, int mode) {
    return HostFileMgr::Of(self)->state.service->open(name, mode);
}

constexpr char kOpenFile[] = "FileMgr_OpenFile";

template <bool kLive>
constexpr FileMgrOps kFileMgrOps = {
    kLive ? HostFileMgr::kObjectOps : HostFileMgr::kDeadObjectOps,
    Operation<HostFileMgr, FileMgrOpenFile, kOpenFile, nullptr>::Entry<kLive>};

}  // namespace

FileService::Folder::~Folder() {
    if (fd >= 0) close(fd);
}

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
    *out = HostFileMgr::Make(&kFileMgrOps<true>, &kFileMgrOps<false>, ledger_, ClsFileMgr,
                             "file manager", 0, this);
    return StatusSuccess;
}

File* FileService::open(const char* name, int mode) {
    if (mode != FileModeRead) return nullptr;
    if (!IsBareName(name)) return nullptr;
    // A plain file in the folder opens relative to the folder, no link followed: inside it by
    // construction. A link (ELOOP) is resolved and must still end inside the folder.
    if (folder_.fd < 0) folder_.fd = ::open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int fd = -1;
    if (folder_.fd >= 0) {
        fd = openat(folder_.fd, name, kOpenFlags);
        if (fd < 0 && errno != ELOOP) return nullptr;
    }
    if (fd < 0) {
        auto path = ResolveAppFile(dir_, name);
        if (!path) return nullptr;
        fd = OpenRegular(*path);
    } else {
        fd = RegularOnly(fd);
    }
    if (fd < 0) return nullptr;
    HostFile* f = HostFile::Make(&kFileOps<true>, &kFileOps<false>, ledger_, 0,
                                 std::string("file ") + name, 0,
                                 static_cast<const uint8_t*>(nullptr),
                                 static_cast<const uint8_t*>(nullptr), nullptr, fd, false, false);
    return &f->iface;
}

}  // namespace host
