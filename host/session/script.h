// script.h - host side: scripted input, one command a line (or ;-separated with --keys).
//
//   wait MS               advance the clock by MS, firing the timers that fall due
//   frames N              run until N more frames have been swapped
//   press KEY / release KEY / key KEY (EvtKey alone) / tap KEY (press, then release)
//   suspend / resume
//   command ID            EvtCommand with the item id
//   event CODE WORD LONG  any event
// Numbers are decimal (0100 is a hundred), or hexadecimal after 0x.
//   shot FILE             write the screen as a PNG into --out (a plain file name)
// "#" starts a comment. Keys as in keys.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ScriptCommand {
    enum class Op { Wait, Frames, Press, Release, Key, Tap, Suspend, Resume, Command, Event, Shot };
    Op op = Op::Wait;
    uint64_t count = 0;  // wait: ms; frames: frames
    uint16_t code = 0;   // keys: the key; command: the id; event: the event code
    uint16_t word = 0;   // event
    uint32_t dword = 0;  // event
    std::string file;    // shot
    int line = 0;        // where it was written (line, or item of --keys)
    std::string source;  // the script file's name, or --keys
};

struct Script {
    std::vector<ScriptCommand> commands;
};

// Append the commands of text to script. separator is '\n' for a script file, ';' for --keys;
// source names it in errors. False and "velkar: SOURCE line N: what is wrong" on a bad line.
bool ParseScript(const std::string& text, char separator, const std::string& source, Script* script,
                 std::string* error);

}  // namespace host
