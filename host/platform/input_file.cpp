// input_file.cpp - host side: opening the host's own files without blocking, regular files only,
// and reading them up to a cap.
#include "host/platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// Only asked once S_ISREG has said no. A symbolic link cannot turn up here, since open either
// follows it or refuses it; whatever else is left gets the last answer.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

}  // namespace

// Opens first and checks after, with fstat on the descriptor, so that the file checked is the file
// later read even if the path is replaced in between.
std::optional<InputFile> InputFile::Open(const std::string& path, uint64_t maxBytes,
                                       const std::string& what, std::string* error,
                                       bool noFollow) {
    auto fail = [&](const std::string& why) -> std::optional<InputFile> {
        if (error) *error = "velkar: cannot read " + what + " " + path + ": " + why;
        return std::nullopt;
    };
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type can
    // be looked at.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0);
    int fd = open(path.c_str(), flags);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // close may overwrite errno, so it is kept first.
        int why = errno;
        close(fd);
        return fail(std::strerror(why));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return fail(KindOf(st.st_mode) + ", not a regular file");
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // A file of exactly maxBytes still passes: with a cap of 65536, 65536 bytes are taken and
    // 65537 refused.
    if (size > maxBytes) {
        close(fd);
        return fail(std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
                    " the host reads");
    }
    int now = fcntl(fd, F_GETFL);
    if (now >= 0) fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    return InputFile(fd, size);
}

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

// pread takes its own offset and leaves the descriptor's position alone, so reads do not disturb
// each other. Short reads add up: of 100 bytes, 60 may come first and 40 next. On false, out may
// already be partly filled.
bool InputFile::readAt(uint64_t offset, void* out, size_t count) const {
    auto* p = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd_, p + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::vector<uint8_t>> InputFile::readAll() const {
    // Sized from the length seen at open, which Open has held to the cap. An empty file gives an
    // empty vector, not nullopt.
    std::vector<uint8_t> bytes(static_cast<size_t>(size_));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // cut meanwhile: what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> ReadInputFile(const std::string& path, uint64_t maxBytes,
                                        const std::string& what, std::string* error) {
    std::optional<InputFile> file = InputFile::Open(path, maxBytes, what, error);
    if (!file) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = file->readAll();
    if (!bytes) {
        if (error) *error = "velkar: cannot read " + what + " " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The bytes are taken as they are, NULs included.
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace host
