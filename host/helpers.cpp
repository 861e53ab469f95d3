// helpers.cpp - host side: the helper functions handed to AEEMod_Load.
//
// They take no object, so each reaches the session the host is calling into the module for.
// Helper_DebugPrint writes the formatted text to the log exactly, adding a newline only where
// the text does not end with one; Helper_Malloc hands out zero-filled blocks entered in the
// session's ledger with their "file:line" tag; Helper_Free accepts only such blocks.
#include <cstdarg>
#include <cstring>

#include "host/session_impl.h"

namespace host {

namespace {

void HostDebugPrint(const char* format, ...) {
    Session::Impl* s = CurrentSession();
    if (!format) return;
    std::vector<char> fallback;
    std::vector<char>& buffer = s ? s->printBuffer : fallback;
    if (buffer.size() < 512) buffer.resize(512);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) + 2 > buffer.size()) {
        buffer.resize(static_cast<size_t>(n) + 2);
        n = std::vsnprintf(buffer.data(), buffer.size(), format, again);
    }
    va_end(again);
    if (n < 0) return;
    size_t length = static_cast<size_t>(n);
    bool endsWithNewline = length > 0 && buffer[length - 1] == '\n';
    if (s && s->options.captureLog)
        s->logLines.emplace_back(buffer.data(), endsWithNewline ? length - 1 : length);
    if (!endsWithNewline) buffer[length++] = '\n';
    FILE* log = s ? s->options.log : stderr;
    if (log) std::fwrite(buffer.data(), 1, length, log);
}

void* HostMalloc(uint32_t size, const char* file, int line) {
    Session::Impl* s = CurrentSession();
    if (!s) return nullptr;
    if (s->allocationFilter && !s->allocationFilter(size, file, line)) return nullptr;
    return s->ledger.allocate(size, file, line);
}

void HostFree(void* block) {
    Session::Impl* s = CurrentSession();
    if (!block || !s) return;
    // A block the allocator never handed out, or one freed before, is left alone and counted.
    if (!s->ledger.release(block)) {
        ++s->badFrees;
        s->note("velkar: the applet freed a block it had not allocated (or freed it twice)");
    }
}

void* HostMemCopy(void* destination, const void* source, uint32_t count) {
    if (count && destination && source) std::memmove(destination, source, count);
    return destination;
}

const HelperFuncs kHelpers = {HostDebugPrint, HostMalloc, HostFree, HostMemCopy};

}  // namespace

const HelperFuncs& HostHelpers() { return kHelpers; }

}  // namespace host
