// command_trace.cpp - host side: velkar trace FILE, a plain GL trace in the readable form.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "host/graphics/gl_trace.h"
#include "host/platform/input_file.h"
#include "host/platform/stop_request.h"
#include "host/program/commands.h"

namespace host {

namespace {

// No line of a GL trace comes near this; a longer one is not a trace (a binary file, /dev/zero
// on standard input).
constexpr size_t kMaxTraceLineBytes = 64u << 10;

}  // namespace

int TraceCommand(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    if (argv.size() != 3) {
        std::fprintf(err, "velkar: trace needs one file (a --gl-trace file, or -)\n");
        return 2;
    }
    const std::string& path = argv[2];
    const std::string name = path == "-" ? "standard input" : path;
    // A file through the host's input reader (a regular file, opened without blocking, capped);
    // "-" reads standard input, up to the same cap.
    std::string error;
    std::optional<InputFile> file =
        path == "-" ? std::nullopt : InputFile::Open(path, kMaxTraceBytes, "the GL trace", &error);
    if (path != "-" && !file) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    int fd = file ? file->fd() : 0;
    std::string line;
    char buffer[64 * 1024];
    uint64_t total = 0, lineNumber = 1;
    auto put = [&](const std::string& text) {
        std::string readable = ReadableTraceLine(text);
        readable += '\n';
        std::fwrite(readable.data(), 1, readable.size(), out);
    };
    for (;;) {
        if (std::ferror(out) || StopRequested()) break;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::fprintf(err, "velkar: cannot read the GL trace %s: %s\n", name.c_str(),
                         std::strerror(errno));
            return 1;
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total > kMaxTraceBytes) {
            std::fprintf(err, "velkar: cannot read the GL trace %s: more than the %llu bytes read\n",
                         name.c_str(), static_cast<unsigned long long>(kMaxTraceBytes));
            return 1;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
                if (line.size() > kMaxTraceLineBytes) {
                    std::fprintf(err,
                                 "velkar: the GL trace %s line %llu is longer than %zu bytes: "
                                 "not a --gl-trace file\n",
                                 name.c_str(), static_cast<unsigned long long>(lineNumber),
                                 kMaxTraceLineBytes);
                    return 1;
                }
                continue;
            }
            put(line);
            line.clear();
            ++lineNumber;
        }
    }
    if (!line.empty()) put(line);
    // Every write checked: a full disk or a closed pipe is a failure, not a silent cut.
    errno = 0;
    bool written = std::fflush(out) == 0 && !std::ferror(out);
    if (!written) {
        std::fprintf(err, "velkar: cannot write the readable trace: %s\n",
                     errno ? std::strerror(errno) : "a write failed");
        return 1;
    }
    return 0;
}

}  // namespace host
