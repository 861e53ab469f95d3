// fuzz_script.cpp - fuzz target: the host's script parser on arbitrary text, as a script file
// and as --keys.
//
// Host side code under test (host/session/script.cpp). A parsed script's shots are plain file
// names (they go into --out) and every command names a line of the text; a refused one is one
// line of error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/session/app_folder.h"
#include "host/session/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char separator : {'\n', ';'}) {
        host::Script script;
        std::string error;
        if (!host::ParseScript(text, separator, "fuzzed", &script, &error)) {
            if (error.rfind("velkar: fuzzed line ", 0) != 0) __builtin_trap();
            continue;
        }
        size_t lines = 1;
        for (char c : text) lines += c == separator;
        for (const host::ScriptCommand& cmd : script.commands) {
            if (cmd.line < 1 || static_cast<size_t>(cmd.line) > lines) __builtin_trap();
            if (cmd.op == host::ScriptCommand::Op::Shot && !host::IsPlainFileName(cmd.file))
                __builtin_trap();
        }
    }
    return 0;
}
