// helpers.cpp - host side: the helper functions and the service they reach.
#include "host/platform/helpers.h"

#include <cstdarg>
#include <cstring>

#include "host/platform/event_thread.h"

namespace host {

HelperService::HelperService(Ledger& ledger, FILE* log, bool capture)
    : ledger_(ledger), log_(log), capture_(capture) {
    buffer_.resize(512);
}

void HelperService::setAllocationFilter(
    std::function<bool(uint32_t size, const char* file, int line)> filter) {
    filter_ = std::move(filter);
}

namespace {

// Formats one debug line into buffer (grown as needed) and writes it to log with a newline of
// its own only where the text has none; the text without that newline also goes to lines.
void WriteDebugLine(std::vector<char>& buffer, const char* format, va_list args, FILE* log,
                    std::vector<std::string>* lines, const std::string& prefix = "") {
    if (buffer.size() < 512) buffer.resize(512);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (n >= 0 && static_cast<size_t>(n) + 2 > buffer.size()) {
        buffer.resize(static_cast<size_t>(n) + 2);
        n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
    }
    va_end(again);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n);
    bool endsWithNewline = length > 0 && buffer[length - 1] == '\n';
    if (lines) lines->emplace_back(buffer.data(), endsWithNewline ? length - 1 : length);
    if (!endsWithNewline) buffer[length++] = '\n';
    if (!log) return;
    if (prefix.empty()) {
        std::fwrite(buffer.data(), 1, length, log);
        return;
    }
    // Each line of the text gets the prefix.
    for (size_t start = 0; start < length;) {
        const char* end =
            static_cast<const char*>(std::memchr(buffer.data() + start, '\n', length - start));
        size_t stop = end ? static_cast<size_t>(end - buffer.data()) + 1 : length;
        std::fwrite(prefix.data(), 1, prefix.size(), log);
        std::fwrite(buffer.data() + start, 1, stop - start, log);
        start = stop;
    }
}

}  // namespace

void HelperService::print(const char* format, va_list args) {
    if (!sink_) {
        WriteDebugLine(buffer_, format, args, log_, capture_ ? &lines_ : nullptr, prefix_);
        return;
    }
    std::vector<std::string> line;
    WriteDebugLine(buffer_, format, args, log_, &line, prefix_);
    if (line.empty()) return;
    if (capture_) lines_.push_back(line.front());
    sink_(line.front());
}

void* HelperService::allocate(uint32_t size, const char* file, int line) {
    if (filter_ && !filter_(size, file, line)) return nullptr;
    return ledger_.allocate(size, file, line);
}

void HelperService::free(void* block) {
    if (!block) return;
    // A block the allocator never handed out, or one freed before, is left alone and counted.
    if (!ledger_.release(block)) {
        ++badFrees_;
        std::fprintf(stderr,
                     "velkar: the applet freed a block it had not allocated (or freed it twice)\n");
    }
}

namespace {

HelperService* Current() { return CurrentCall<HelperService>::get(); }

// Every helper first checks that it is called on the event thread (event_thread.h).
void HostDebugPrint(const char* format, ...) {
    if (OffEventThread("Helper_DebugPrint", __builtin_return_address(0))) return;
    if (!format) return;
    va_list args;
    va_start(args, format);
    if (HelperService* s = Current()) {
        s->print(format, args);
    } else {
        // A module printing outside any call of the host's (a static constructor) goes to stderr.
        std::vector<char> buffer;
        WriteDebugLine(buffer, format, args, stderr, nullptr);
    }
    va_end(args);
}

void* HostMalloc(uint32_t size, const char* file, int line) {
    if (OffEventThread("Helper_Malloc", __builtin_return_address(0))) return nullptr;
    HelperService* s = Current();
    return s ? s->allocate(size, file, line) : nullptr;
}

void HostFree(void* block) {
    if (OffEventThread("Helper_Free", __builtin_return_address(0))) return;
    if (HelperService* s = Current()) s->free(block);
}

void* HostMemCopy(void* destination, const void* source, uint32_t count) {
    if (OffEventThread("Helper_MemCopy", __builtin_return_address(0))) return nullptr;
    if (count && destination && source) std::memmove(destination, source, count);
    return destination;
}

const HelperFuncs kHelpers = {HostDebugPrint, HostMalloc, HostFree, HostMemCopy};

}  // namespace

const HelperFuncs& HostHelpers() { return kHelpers; }

}  // namespace host
