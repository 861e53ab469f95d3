// helpers.h - host side: the helper functions handed to AEEMod_Load, and the state behind them.
//
// They take no object, so each reaches the HelperService current for the call (current_call.h).
// Helper_DebugPrint writes the formatted text to the log exactly, adding a newline only where
// the text does not end with one; Helper_Malloc hands out zero-filled blocks entered in the
// ledger with their "file:line" tag, charged to the heap budget; Helper_Free accepts only such
// blocks (the ledger keeps a freed block's memory for a while). Each helper does nothing from
// a thread other than the event thread (event_thread.h).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "host/platform/current_call.h"
#include "host/platform/ledger.h"

namespace host {

class HelperService {
  public:
    // Debug lines go to log (null: nowhere) and, with capture, into lines() too.
    HelperService(Ledger& ledger, FILE* log, bool capture);

    // Start every line written to the log with prefix (e.g. "velkar_01: " on a shared stderr).
    void setLinePrefix(std::string prefix) { prefix_ = std::move(prefix); }
    // Helper_Malloc answers null when the filter answers false (null filter: never).
    void setAllocationFilter(std::function<bool(uint32_t size, const char* file, int line)> filter);
    // The applet's debug lines so far, without the added newline (capture only).
    const std::vector<std::string>& lines() const { return lines_; }
    // Each debug line also goes to sink (null: nowhere), without its newline.
    void setLineSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Helper_Free calls on blocks the allocator never handed out (or freed twice).
    uint64_t badFrees() const { return badFrees_; }

    void print(const char* format, va_list args);
    void* allocate(uint32_t size, const char* file, int line);
    void free(void* block);

    using Scope = CurrentCall<HelperService>::Scope;

  private:
    Ledger& ledger_;
    FILE* log_;
    bool capture_;
    std::vector<std::string> lines_;
    std::vector<char> buffer_;
    std::string prefix_;
    std::function<bool(uint32_t, const char*, int)> filter_;
    std::function<void(const std::string&)> sink_;
    uint64_t badFrees_ = 0;
};

// The helper-function table handed to AEEMod_Load.
const HelperFuncs& HostHelpers();

}  // namespace host
