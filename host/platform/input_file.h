// input_file.h - host side: the one way the host opens and reads a file of its own (manifest,
// module, script, settings, an app folder's resource file, a trace to read, an expected picture).
//
// The file is opened without blocking (a FIFO or a device cannot stall the host), must be a
// regular file, and is read only up to a cap: a link to /dev/zero, a sparse file of gigabytes or
// a file still growing cannot make the host read without end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The caps, in bytes (docs/host.md states them).
constexpr uint64_t kMaxManifestBytes = 64u << 10;   // manifest.txt
constexpr uint64_t kMaxScriptBytes = 1u << 20;      // --script FILE
constexpr uint64_t kMaxAppFileBytes = 16u << 20;    // a resource file read whole (.bar)
constexpr uint64_t kMaxModuleBytes = 256u << 20;    // a module's .so
constexpr uint64_t kMaxSettingsBytes = 1u << 20;    // config.toml
constexpr uint64_t kMaxTraceBytes = 4ull << 30;     // velkar trace FILE (read a line at a time)

// An open regular file: the descriptor (blocking again) and its size, closed on destruction.
class InputFile {
  public:
    // what names the file in errors ("the script", "the module"). Nothing and a one-line error
    // ("velkar: cannot read the script x: it is a directory, not a regular file") when path
    // cannot be opened, is not a regular file, or is larger than maxBytes. noFollow refuses a
    // final symbolic link (for paths already resolved).
    static std::optional<InputFile> Open(const std::string& path, uint64_t maxBytes,
                                        const std::string& what, std::string* error,
                                        bool noFollow = false);
    InputFile(InputFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    // Reads count bytes at offset (false when the file ended or failed before).
    bool readAt(uint64_t offset, void* out, size_t count) const;
    // Everything up to the size seen at open (a file growing meanwhile is not followed).
    std::optional<std::vector<uint8_t>> readAll() const;

  private:
    InputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    uint64_t size_;
};

// The whole file as text, through InputFile::Open's rules.
std::optional<std::string> ReadInputFile(const std::string& path, uint64_t maxBytes,
                                        const std::string& what, std::string* error);

}  // namespace host
