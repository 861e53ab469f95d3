// snapshot.cpp - host side: a snapshot's text form, written and read back strictly.
#include "host/session/snapshot.h"

#include <cctype>

namespace host {

namespace {

// The writer and ReadSnapshot share these texts, so the two sides cannot drift apart. Five of them
// end in a blank that belongs to the prefix: "# file:x" does not match. kInput has no value and is
// compared as a whole line.
constexpr const char* kVersion = "# version: ";
constexpr const char* kModule = "# module: ";
constexpr const char* kFile = "# file: ";
constexpr const char* kFrame = "# frame: ";
constexpr const char* kPlan = "# plan: ";
constexpr const char* kInput = "# input";

std::string IdentityText(const FileIdentity& f) {
    return std::to_string(f.size) + " " + f.sha256 + " " + f.name;
}

// Gives what follows the prefix in rest, which may be empty; without a match rest is left as it
// was.
bool StartsWith(const std::string& line, const char* prefix, std::string* rest) {
    std::string p(prefix);
    if (line.compare(0, p.size(), p) != 0) return false;
    *rest = line.substr(p.size());
    return true;
}

// Decimal digits only, no sign, no leading zero but for 0 itself, within 64 bits.
bool ReadDecimal(const std::string& text, uint64_t* value) {
    // 20 digits is the length of UINT64_MAX, so longer text cannot fit and is refused at once.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, since v * 10 + digit would wrap silently. With v at
        // 1844674407370955161 a last digit of 5 passes and gives UINT64_MAX; a 6 lowers the bound
        // to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

bool IsHash(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A name inside the app folder: relative, no "." or ".." part, no empty part, printable.
bool IsFolderName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    // The char is unsigned so that bytes from 0x80 up, as in UTF-8 names, pass; as negative values
    // they would count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    // Walks the parts between slashes: "a/b" gives "a", then "b", and ends with at at 4, past the
    // size of 3. "a//b" fails on its empty second part and "a/../b" on its "..".
    for (size_t at = 0; at <= name.size();) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

// "SIZE HASH NAME" (the name may hold blanks: it is the rest of the line).
bool ReadIdentity(const std::string& text, FileIdentity* f, std::string* why) {
    // Splits at the first two blanks. In "21 HASH my file.txt" with a 64-digit hash, a is 2 and b
    // is 67, so the name starts at 68 and keeps its own blank. A doubled blank after the size
    // leaves the hash empty, which IsHash refuses.
    size_t a = text.find(' ');
    size_t b = a == std::string::npos ? a : text.find(' ', a + 1);
    if (b == std::string::npos) {
        *why = "expected SIZE SHA256 NAME";
        return false;
    }
    FileIdentity read;
    if (!ReadDecimal(text.substr(0, a), &read.size)) {
        *why = "the size '" + text.substr(0, a) + "' is not a decimal number";
        return false;
    }
    read.sha256 = text.substr(a + 1, b - a - 1);
    if (!IsHash(read.sha256)) {
        *why = "the hash is not 64 lower-case hex digits";
        return false;
    }
    read.name = text.substr(b + 1);
    if (!IsFolderName(read.name)) {
        *why = "the name '" + read.name + "' is not a file inside the app folder";
        return false;
    }
    *f = std::move(read);
    return true;
}

// Lets through every command but Shot, so an op added to ScriptCommand is accepted here unless it
// is named too.
bool IsSnapshotInput(ScriptCommand::Op op) { return op != ScriptCommand::Op::Shot; }

}  // namespace

std::string WriteSnapshot(const Snapshot& s) {
    std::string text = std::string(kSnapshotFirstLine) + "\n";
    text += kVersion + s.version + "\n";
    text += kModule + IdentityText(s.module) + "\n";
    for (const FileIdentity& f : s.files) text += kFile + IdentityText(f) + "\n";
    text += kFrame + std::to_string(s.frame) + "\n";
    // Works on a copy with the script and keys emptied: the run's input goes below the header, and
    // ReadSnapshot refuses a plan that has a script.
    RunPlan plan = s.plan;
    plan.scriptSource.clear();
    plan.scriptText.clear();
    plan.keys.clear();
    std::string planText = WriteRunPlan(plan);
    for (size_t at = 0; at < planText.size();) {
        size_t end = planText.find('\n', at);
        if (end == std::string::npos) end = planText.size();
        std::string line = planText.substr(at, end - at);
        at = end + 1;
        // Blank and comment lines of the plan's text are dropped; each property left gets its own
        // "# plan: " line.
        if (!line.empty() && line[0] != '#') text += kPlan + line + "\n";
    }
    text += std::string(kInput) + "\n";
    text += s.input;
    // Ends the last command's line if the input did not, so the text always finishes with a
    // newline.
    if (!s.input.empty() && s.input.back() != '\n') text += "\n";
    return text;
}

bool ReadSnapshot(const std::string& text, const std::string& source, Snapshot* snapshot,
                  std::string* error) {
    // What the next line has to be. The states move forward only: Files repeats until the frame
    // line, Plan until "# input", and there the loop stops. All is gathered in read and moved to
    // the caller at the very end, so a failure leaves *snapshot untouched.
    enum class Want { First, Version, Module, Files, Plan, Input };
    Want want = Want::First;
    Snapshot read;
    bool haveFrame = false;
    // The plan's and the input's lines at their own line numbers, so that their readers' errors
    // name the file's lines.
    std::string planText, inputText;
    size_t lineNumber = 0, at = 0;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = "velkar: " + source + " line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (at < text.size() && want != Want::Input) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at), rest;
        at = end + 1;
        ++lineNumber;
        planText += "\n";
        inputText += "\n";
        std::string why;
        switch (want) {
        case Want::First:
            if (line != kSnapshotFirstLine)
                return fail("not a velkar snapshot (it starts with \"" +
                            std::string(kSnapshotFirstLine) + "\")");
            want = Want::Version;
            break;
        case Want::Version:
            if (!StartsWith(line, kVersion, &rest) || rest.empty())
                return fail("expected \"# version: VERSION\"");
            read.version = rest;
            want = Want::Module;
            break;
        case Want::Module:
            if (!StartsWith(line, kModule, &rest))
                return fail("expected \"# module: SIZE SHA256 NAME\"");
            if (!ReadIdentity(rest, &read.module, &why)) return fail("the module: " + why);
            want = Want::Files;
            break;
        case Want::Files:
            if (StartsWith(line, kFile, &rest)) {
                FileIdentity f;
                if (!ReadIdentity(rest, &f, &why)) return fail("a file: " + why);
                // The module has its own header line, so a file line with its name would give one
                // file two identities.
                if (f.name == read.module.name) return fail(f.name + " is the module");
                for (const FileIdentity& other : read.files)
                    if (other.name == f.name) return fail(f.name + " is named twice");
                read.files.push_back(std::move(f));
            } else if (StartsWith(line, kFrame, &rest)) {
                if (!ReadDecimal(rest, &read.frame))
                    return fail("the frame '" + rest + "' is not a decimal number");
                haveFrame = true;
                want = Want::Plan;
            } else {
                return fail("expected \"# file: SIZE SHA256 NAME\" or \"# frame: N\"");
            }
            break;
        case Want::Plan:
            if (StartsWith(line, kPlan, &rest)) {
                // Swapping the newline for the property and its newline keeps the count of lines
                // the same.
                planText.pop_back();  // this line's place holds the property
                planText += rest + "\n";
            } else if (line == kInput) {
                want = Want::Input;
            } else {
                return fail("expected \"# plan: NAME = VALUE\" or \"# input\"");
            }
            break;
        case Want::Input:
            break;
        }
    }
    if (want != Want::Input) {
        ++lineNumber;
        return fail(haveFrame ? "the snapshot ends before its \"# input\" line"
                              : "the snapshot ends before its header does");
    }
    if (!ReadRunPlan(planText, source, &read.plan, error)) return false;
    if (read.plan.hasScript()) {
        if (error)
            *error = "velkar: " + source + ": a snapshot's plan has no script (its input is below)";
        return false;
    }
    // When "# input" ends the text without a newline, at is one past the size, where substr would
    // throw; the min makes the input empty instead.
    read.input = text.substr(std::min(at, text.size()));
    Script script;
    // The padding serves the parser's line numbers alone; read.input is kept without it.
    if (!ParseScript(inputText + read.input, '\n', source, &script, error)) return false;
    for (const ScriptCommand& c : script.commands)
        if (!IsSnapshotInput(c.op)) {
            if (error)
                *error = "velkar: " + source + " line " + std::to_string(c.line) +
                         ": a snapshot's input gives input and passes time; it writes no shots";
            return false;
        }
    *snapshot = std::move(read);
    return true;
}

// Gives the first 16 of the hash's 64 digits, enough for a message; compare identities with ==
// instead.
std::string DescribeIdentity(const FileIdentity& file) {
    return file.name + " of " + std::to_string(file.size) + " bytes, sha-256 " +
           file.sha256.substr(0, 16);
}

}  // namespace host
