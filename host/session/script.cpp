// script.cpp - host side: the script parser.
#include "host/session/script.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "host/session/app_folder.h"
#include "host/session/keys.h"

namespace host {

namespace {

// Decimal as on the command line (a leading zero is a digit: 0100 is a hundred, not octal), or
// hexadecimal after 0x.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
    // The length must exceed two, so a bare "0x" is taken as decimal and refused at its x.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t digits = hex ? 2 : 0;
    if (digits == text.size()) return false;
    // Each character is checked first because strtoull alone would skip leading blanks, accept a
    // sign and stop quietly at trailing text: "-1" would wrap to a huge value and "12ms" would
    // pass as 12.
    for (size_t i = digits; i < text.size(); ++i)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                  : std::isdigit(static_cast<unsigned char>(text[i]))))
            return false;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    unsigned long long v = std::strtoull(text.c_str() + digits, nullptr, hex ? 16 : 10);
    // Either too many digits for 64 bits or a value above the caller's max is refused; 70000 with
    // a max of 0xFFFF fails here. out is left untouched on failure.
    if (errno || v > max) return false;
    *out = v;
    return true;
}

std::string Lower(std::string s) {
    // The cast through unsigned char matters: tolower is undefined for a negative char, which a
    // non-ASCII byte can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One command; an empty string on success, else what is wrong.
std::string ParseCommand(const std::vector<std::string>& words, ScriptCommand* cmd) {
    using Op = ScriptCommand::Op;
    // Needs at least one word, which ParseScript ensures by skipping empty items. Verbs match in
    // any case, while arguments are used as written.
    const std::string verb = Lower(words[0]);
    size_t args = words.size() - 1;
    // Empty when the argument count is n, else the message: "tap 1 2" has two arguments and gives
    // "tap takes 1 argument, not 2". Each branch calls it before it touches words[1] and beyond.
    auto want = [&](size_t n) -> std::string {
        if (args == n) return "";
        return verb + " takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s") + ", not " +
               std::to_string(args);
    };
    // Shared by the four verbs that take one key; op and code are written only once the key is
    // known.
    auto key = [&](Op op) -> std::string {
        if (std::string e = want(1); !e.empty()) return e;
        auto code = ParseKey(words[1]);
        if (!code)
            return "unknown key '" + words[1] +
                   "' (0-9, star, pound, clr, up, down, left, "
                   "right, select or a code such as 0xE030)";
        cmd->op = op;
        cmd->code = *code;
        return "";
    };
    uint64_t v = 0;
    if (verb == "wait") {
        if (std::string e = want(1); !e.empty()) return e;
        // Zero is allowed here, unlike in frames; a wait of 0 still lets the timers due now fire.
        if (!ParseNumber(words[1], 1000000000000ull, &v))
            return "wait needs milliseconds, not '" + words[1] + "'";
        cmd->op = Op::Wait;
        cmd->count = v;
        return "";
    }
    if (verb == "frames") {
        if (std::string e = want(1); !e.empty()) return e;
        if (!ParseNumber(words[1], 1000000000000ull, &v) || v == 0)
            return "frames needs a count of 1 or more, not '" + words[1] + "'";
        cmd->op = Op::Frames;
        cmd->count = v;
        return "";
    }
    if (verb == "press") return key(Op::Press);
    if (verb == "release") return key(Op::Release);
    if (verb == "key") return key(Op::Key);
    if (verb == "tap") return key(Op::Tap);
    if (verb == "suspend" || verb == "resume") {
        if (std::string e = want(0); !e.empty()) return e;
        cmd->op = verb == "suspend" ? Op::Suspend : Op::Resume;
        return "";
    }
    if (verb == "command") {
        if (std::string e = want(1); !e.empty()) return e;
        // The bound makes the narrowing below lossless: 0x10000 is an error, not item 0.
        if (!ParseNumber(words[1], 0xFFFF, &v))
            return "command needs an item id of 0 to 65535, not '" + words[1] + "'";
        cmd->op = Op::Command;
        cmd->code = static_cast<uint16_t>(v);
        return "";
    }
    if (verb == "event") {
        if (std::string e = want(3); !e.empty()) return e;
        // All three numbers are parsed into locals before cmd is written, so each error names its
        // own field and the casts below lose nothing.
        uint64_t code = 0, word = 0, dword = 0;
        if (!ParseNumber(words[1], 0xFFFF, &code))
            return "event code must be 0 to 0xFFFF, not '" + words[1] + "'";
        if (!ParseNumber(words[2], 0xFFFF, &word))
            return "event word must be 0 to 0xFFFF, not '" + words[2] + "'";
        if (!ParseNumber(words[3], 0xFFFFFFFFull, &dword))
            return "event long must be 0 to 0xFFFFFFFF, not '" + words[3] + "'";
        cmd->op = Op::Event;
        cmd->code = static_cast<uint16_t>(code);
        cmd->word = static_cast<uint16_t>(word);
        cmd->dword = static_cast<uint32_t>(dword);
        return "";
    }
    if (verb == "shot") {
        if (std::string e = want(1); !e.empty()) return e;
        // The file goes into --out: a plain name, so that a script writes nowhere else.
        if (!IsPlainFileName(words[1]))
            return "shot needs a plain file name (it goes into --out), not '" + words[1] + "'";
        cmd->op = Op::Shot;
        cmd->file = words[1];
        return "";
    }
    return "unknown command '" + words[0] +
           "' (wait, frames, press, release, key, tap, suspend, resume, command, event, shot)";
}

}  // namespace

// Splits text at separator, numbers the items from 1 and stops at the first bad one.
bool ParseScript(const std::string& text, char separator, const std::string& source, Script* script,
                 std::string* error) {
    // Commands gather here and reach script only when the whole text has parsed, so a bad line
    // leaves script as it was.
    std::vector<ScriptCommand> parsed;
    size_t start = 0;
    int line = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        // Blank and comment-only items count too, so the number in a message is the line in the
        // file: in "tap 1;;tpa 2" the bad item is number 3.
        ++line;
        // The comment ends with its item, so in a ;-separated text a "#" hides the rest of that
        // item alone.
        if (size_t hash = item.find('#'); hash != std::string::npos) item.erase(hash);
        // Splitting on white space also drops the carriage return of a file with CRLF line ends.
        std::istringstream in(item);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        ScriptCommand cmd;
        cmd.line = line;
        cmd.source = source;
        std::string what = ParseCommand(words, &cmd);
        if (!what.empty()) {
            if (error) *error = "velkar: " + source + " line " + std::to_string(line) + ": " + what;
            return false;
        }
        parsed.push_back(std::move(cmd));
        if (end == text.size()) break;
    }
    // Appended rather than assigned, so that several sources can be parsed into one script in
    // turn.
    script->commands.insert(script->commands.end(), parsed.begin(), parsed.end());
    return true;
}

}  // namespace host
