// output_file.cpp - host side: writing the host's files under a temporary name and renaming them
// into place, and the table of temporaries a signal handler can remove.
#include "host/platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

namespace fs = std::filesystem;

namespace {

// The temporaries of the outputs in progress, in fixed storage: a signal handler reads it
// without allocating. One per process (the window plug-in takes the program's). A slot is
// claimed (0 -> 1), filled, then published (1 -> 2); the handler looks at published slots only.
// Every member is initialised, so that the table is zero at load (in .bss) rather than cleared
// by a constructor at every start (390 KB of pages touched).
struct OutputTable {
    static constexpr int kSlots = 32;
    struct Slot {
        std::atomic<int> state{0};     // 0 free, 1 being filled, 2 in progress, 3 removed
        char temporary[PATH_MAX] = {};  // absolute
        char shown[PATH_MAX] = {};      // the name as the user gave it
        char absolute[PATH_MAX] = {};   // the final name, absolute and normal (for comparisons)
    };
    Slot slots[kSlots];
};

// How long a FIFO written in place may wait for its reader, and how often it looks.
constexpr unsigned kFifoReaderWaitMs = 3000, kFifoReaderPollMs = 20;

OutputTable gTableStorage;
OutputTable* const gTable = &gTableStorage;

bool Copy(char* to, const std::string& from) {
    if (from.size() >= PATH_MAX) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return path;
    return p.lexically_normal().string();
}

int Claim(const std::string& temporary, const std::string& shown) {
    OutputTable& table = *gTable;
    std::string absoluteTemporary = Absolute(temporary), absolute = Absolute(shown);
    for (int i = 0; i < OutputTable::kSlots; ++i) {
        OutputTable::Slot& slot = table.slots[i];
        int expected = 0;
        if (!slot.state.compare_exchange_strong(expected, 1)) continue;
        if (!Copy(slot.temporary, absoluteTemporary) || !Copy(slot.shown, shown) ||
            !Copy(slot.absolute, absolute)) {
            slot.state.store(0);
            return -1;
        }
        slot.state.store(2, std::memory_order_release);
        return i;
    }
    return -1;  // all in use: the output works, but a handler cannot remove its temporary
}

void Release(int slot) {
    if (slot >= 0) gTable->slots[slot].state.store(0, std::memory_order_release);
}

// Async-signal-safe.
void WriteAll(int fd, const char* text) {
    size_t length = std::strlen(text);
    while (length) {
        ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// The standard descriptors' own names: written through the descriptor the process already
// has (a shell's redirection, with its offset and append mode), never reopened.
int DescriptorNamed(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        size_t n = std::strlen(prefix);
        if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
        int fd = 0;
        for (size_t i = n; i < path.size(); ++i) {
            if (path[i] < '0' || path[i] > '9') return -1;
            fd = fd * 10 + (path[i] - '0');
        }
        return fd;
    }
    return -1;
}

// A link the system keeps (in /dev or /proc: /dev/stdin, /dev/core, /proc/self/...) names a
// device or a descriptor and is written through; any other link is the user's, replaced.
bool SystemLink(const std::string& path) {
    std::error_code ec;
    fs::path parent = fs::absolute(path, ec).parent_path();
    fs::path real = fs::canonical(parent, ec);
    if (ec) return false;
    std::string dir = real.string();
    for (const char* root : {"/dev", "/proc"}) {
        size_t n = std::strlen(root);
        if (dir.compare(0, n, root) == 0 && (dir.size() == n || dir[n] == '/')) return true;
    }
    return false;
}

// A hidden name beside path: ".NAME.velkar-XXXXXX", NAME cut so that the whole stays short.
std::string TemporaryBeside(const std::string& path, unsigned attempt) {
    fs::path p(path);
    std::string name = p.filename().string();
    if (name.size() > 200) name.resize(200);
    static std::atomic<unsigned> counter{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = (static_cast<unsigned long long>(getpid()) << 32) ^
                             static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(counter++) << 20) ^ (attempt * 7919u);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    char suffix[7];
    for (int i = 0; i < 6; ++i) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        suffix[i] = kChars[(mix >> 33) % 36];
    }
    suffix[6] = 0;
    return (p.parent_path() / ("." + name + ".velkar-" + suffix)).string();
}

std::string Reason(int error) { return error ? std::strerror(error) : "a write failed"; }

// A file that is not regular, opened as it is. A FIFO is opened without blocking, so that one
// nobody reads from cannot stall the host for ever: a reader has a few seconds to come (one
// started just before or after velkar), then the open fails with ENXIO. Writes block as usual.
int OpenInPlace(const std::string& path) {
    const int flags = O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return ::open(path.c_str(), flags);
    for (unsigned waited = 0;; waited += kFifoReaderPollMs) {
        int fd = ::open(path.c_str(), flags | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO || waited >= kFifoReaderWaitMs) return -1;
        timespec pause{0, static_cast<long>(kFifoReaderPollMs) * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

bool FreeName(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT && !OutputInProgress(path);
}

std::string Numbered(const std::string& dir, const std::string& stem, const std::string& extension,
                     unsigned n) {
    return (fs::path(dir) / (stem + "-" + std::to_string(n) + extension)).string();
}

// Renames from to to only if to is free; false with errno EEXIST when it is taken.
bool RenameIfFree(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: a hard link is made only where no name is.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace

std::optional<OutputFile> OutputFile::Open(const std::string& path, const std::string& what,
                                           std::string* error) {
    OutputFile file;
    if (!file.openAt(path, what, error)) return std::nullopt;
    return file;
}

std::optional<OutputFile> OutputFile::OpenNumbered(const std::string& dir, const std::string& stem,
                                                   const std::string& extension,
                                                   const std::string& what, std::string* error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (unsigned n = 1; n < 1000000; ++n) {
        std::string path = Numbered(dir, stem, extension, n);
        if (!FreeName(path)) continue;
        OutputFile file;
        if (!file.openAt(path, what, error)) return std::nullopt;
        file.numbered_ = true;
        file.numberedDir_ = dir;
        file.numberedStem_ = stem;
        file.numberedExtension_ = extension;
        return file;
    }
    if (error) *error = "velkar: no free file name for " + stem + " in " + dir;
    return std::nullopt;
}

bool OutputFile::openAt(const std::string& path, const std::string& what, std::string* error) {
    path_ = path;
    label_ = what;
    what_ = what.empty() ? path : what + " " + path;
    auto fail = [&](const std::string& why) {
        if (error) *error = "velkar: cannot write " + what_ + ": " + why;
        return false;
    };
    if (path.empty()) return fail("no file name");
    if (path == "-") {
        what_ = "standard output" + (what.empty() ? std::string() : " (" + what + ")");
        stream_ = stdout;
        fd_ = 1;
        ownsFd_ = false;
        return true;
    }
    if (int named = DescriptorNamed(path); named >= 0) {
        fd_ = fcntl(named, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) return fail(std::strerror(errno));
        return true;
    }
    struct stat st;
    bool exists = lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(std::strerror(errno));
    bool inPlace = false;
    if (exists && S_ISDIR(st.st_mode)) return fail("a directory, not a file");
    if (exists && S_ISLNK(st.st_mode)) inPlace = SystemLink(path);
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) inPlace = true;
    if (inPlace) {
        fd_ = OpenInPlace(path);
        if (fd_ < 0) return fail(errno == ENXIO ? "a FIFO nobody opened for reading within " +
                                                      std::to_string(kFifoReaderWaitMs / 1000) +
                                                      " s"
                                                : std::strerror(errno));
        return true;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = TemporaryBeside(path, attempt);
        fd_ = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno == EEXIST) continue;
        if (fd_ < 0) return fail(std::strerror(errno));
        temporary_ = temporary;
        break;
    }
    if (fd_ < 0) return fail("no temporary name is free beside it");
    // A file replaced keeps its permissions.
    if (exists && S_ISREG(st.st_mode)) (void)!fchmod(fd_, st.st_mode & 07777);
    slot_ = Claim(temporary_, path_);
    return true;
}

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this == &other) return *this;
    abandon();
    path_ = std::move(other.path_);
    label_ = std::move(other.label_);
    what_ = std::move(other.what_);
    temporary_ = std::move(other.temporary_);
    fd_ = other.fd_;
    stream_ = other.stream_;
    ownsFd_ = other.ownsFd_;
    numbered_ = other.numbered_;
    numberedDir_ = std::move(other.numberedDir_);
    numberedStem_ = std::move(other.numberedStem_);
    numberedExtension_ = std::move(other.numberedExtension_);
    errno_ = other.errno_;
    writeFailed_ = other.writeFailed_;
    slot_ = other.slot_;
    other.temporary_.clear();
    other.fd_ = -1;
    other.stream_ = nullptr;
    other.slot_ = -1;
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

FILE* OutputFile::stream() {
    if (!stream_ && fd_ >= 0) {
        stream_ = fdopen(fd_, "w");
        if (!stream_ && !writeFailed_) {
            writeFailed_ = true;
            errno_ = errno;
        }
    }
    return stream_;
}

bool OutputFile::write(const void* data, size_t size) {
    if (writeFailed_) return false;
    if (stream_) {
        if (std::fwrite(data, 1, size, stream_) == size) return true;
        writeFailed_ = true;
        errno_ = errno;
        return false;
    }
    auto* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = fd_ >= 0 ? ::write(fd_, p, size) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            writeFailed_ = true;
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::failed() const { return writeFailed_ || (stream_ && std::ferror(stream_)); }

void OutputFile::closeQuietly() {
    if (stream_ == stdout)
        std::fflush(stdout);
    else if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0 && ownsFd_)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
}

void OutputFile::forget() {
    Release(slot_);
    slot_ = -1;
    temporary_.clear();
}

bool OutputFile::commit(std::string* error) {
    bool ok = !writeFailed_;
    int why = errno_;
    auto note = [&](bool good) {
        if (!good && ok) {
            ok = false;
            why = errno;
        }
    };
    if (stream_) {
        // A write that failed earlier leaves the error flag; the flush then usually fails
        // again and tells why.
        bool flagged = std::ferror(stream_) != 0;
        errno = 0;
        note(std::fflush(stream_) == 0 && !flagged);
        if (stream_ != stdout) note(std::fclose(stream_) == 0);
        stream_ = nullptr;
        fd_ = -1;
    } else if (fd_ >= 0) {
        if (ownsFd_) note(::close(fd_) == 0);
        fd_ = -1;
    }
    bool replaced = !temporary_.empty();
    if (ok && replaced) {
        if (!numbered_) {
            note(std::rename(temporary_.c_str(), path_.c_str()) == 0);
        } else {
            // Another process may have taken the number since: the next free one then.
            unsigned n = 1;
            while (!RenameIfFree(temporary_, path_)) {
                if (errno != EEXIST || n > 1000000) {
                    note(false);
                    break;
                }
                do {
                    path_ = Numbered(numberedDir_, numberedStem_, numberedExtension_, ++n);
                } while (!FreeName(path_) && n <= 1000000);
                what_ = label_.empty() ? path_ : label_ + " " + path_;
            }
        }
    }
    if (!ok) {
        if (replaced) unlink(temporary_.c_str());
        forget();
        if (error)
            *error = "velkar: cannot write " + what_ + ": " + Reason(why) +
                     (replaced ? "" : "; what it holds is incomplete");
        return false;
    }
    forget();
    return true;
}

void OutputFile::abandon() {
    closeQuietly();
    if (!temporary_.empty()) unlink(temporary_.c_str());
    forget();
}

bool WriteOutputFile(const std::string& path, const std::string& what, const std::string& data,
                     std::string* error) {
    std::optional<OutputFile> file = OutputFile::Open(path, what, error);
    if (!file) return false;
    file->write(data);
    return file->commit(error);  // a failed write fails the commit, with its reason
}

bool OutputInProgress(const std::string& path) {
    std::string absolute = Absolute(path);
    OutputTable& table = *gTable;
    for (const OutputTable::Slot& slot : table.slots)
        if (slot.state.load(std::memory_order_acquire) == 2 && absolute == slot.absolute)
            return true;
    return false;
}

int RemoveUnfinishedOutputs(int messageFd) {
    OutputTable& table = *gTable;
    int removed = 0;
    for (OutputTable::Slot& slot : table.slots) {
        int expected = 2;
        if (!slot.state.compare_exchange_strong(expected, 3)) continue;
        if (unlink(slot.temporary) != 0) continue;  // renamed into place just now
        ++removed;
        if (messageFd < 0) continue;
        WriteAll(messageFd, "velkar: removed the unfinished ");
        WriteAll(messageFd, slot.shown);
        WriteAll(messageFd, "\n");
    }
    return removed;
}

}  // namespace host
