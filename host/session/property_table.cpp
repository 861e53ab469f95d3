// property_table.cpp - host side: the text forms of the property kinds, and the line reader.
#include "host/session/property_table.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "host/session/run_limits.h"

namespace host {

namespace {

// Only space and tab count as blank, so a '\r' left at a line's end by CRLF text stays part of the
// value.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

namespace property {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits only, in base 10 (or 16 after "0x" where hex is allowed), into a uint64_t.
bool ReadUnsigned(const std::string& text, bool hex, uint64_t* value) {
    // strtoull would itself skip leading spaces and take a sign, turning "-1" into a huge value.
    // Insisting on a digit first keeps both out.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])))) return false;
    int base = 10;
    size_t from = 0;
    // A bare "0x" stays in base 10 and is then refused at its 'x'.
    if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        from = 2;
    }
    for (size_t i = from; i < text.size(); ++i)
        if (base == 16 ? HexDigit(text[i]) < 0 : !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    // strtoull reports overflow through errno and does not clear it on success, so a stale error
    // must be zeroed first. 18446744073709551616, one past the largest uint64_t, is refused this
    // way.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str() + from, &end, base);
    if (errno || *end) return false;
    *value = v;
    return true;
}

}  // namespace

std::string Text::Write(const Type& value) {
    std::string out = "\"";
    // Taken as unsigned so that bytes from 0x80 up, as in UTF-8, do not turn negative and fall
    // under the 0x20 test; they pass through unescaped.
    for (unsigned char c : value) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                // Exactly two hex digits, as many as Read consumes, so byte 1 followed by 'A' is
                // written \x01A and comes back as two characters.
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Undoes Write. The result is built in out, so value is untouched when the text is refused.
bool Text::Read(const std::string& text, Type* value) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c < 0x20 || c == 0x7F) return false;  // raw: not the written form
        if (c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        if (i + 2 >= text.size()) return false;  // a backslash before the closing quote
        char e = text[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == '"' || e == '\\') {
            out += e;
        } else if (e == 'x' && i + 3 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // i stands on the 'x' here. The bound i + 3 < size leaves both digits before the
            // closing quote, and i += 2 moves to the second digit, from which the loop steps on.
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    *value = out;
    return true;
}

// The sign is taken off and the rest read as plain digits, so "--5" and "+5" are refused. The
// magnitude may be at most 2147483647 with either sign, which keeps the cast and the negation
// within int.
bool Int::Read(const std::string& text, Type* value) {
    bool negative = !text.empty() && text[0] == '-';
    uint64_t v = 0;
    if (!ReadUnsigned(negative ? text.substr(1) : text, false, &v) || v > 2147483647ull)
        return false;
    *value = negative ? -static_cast<int>(v) : static_cast<int>(v);
    return true;
}

bool Count::Read(const std::string& text, Type* value) { return ReadUnsigned(text, false, value); }

std::string Bytes::Write(Type value) { return FormatByteSize(value); }

bool Bytes::Read(const std::string& text, Type* value) {
    // Plain bytes of any size, or a size with a suffix within what a heap may be.
    return ReadUnsigned(text, false, value) || ParseByteSize(text, value);
}

// Tries 1 to 16 significant digits and returns the first text that strtod turns back into the same
// double: 0.25 gives "0.2", which differs, then "0.25". Seventeen digits are enough for any
// double, so that text is the fallback.
std::string Real::Write(Type value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    // The shortest form that reads back the same: 0.25, not 0.25000000000000000.
    for (int digits = 1; digits < 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value) return shorter;
    }
    return text;
}

bool Real::Read(const std::string& text, Type* value) {
    // strtod would skip a leading blank, and would read an empty text as 0 with end on the
    // terminator.
    if (text.empty() || IsBlank(text[0])) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan", which isfinite turns away; *end catches trailing text,
    // as in "1.5x".
    if (errno || *end || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool Bool::Read(const std::string& text, Type* value) {
    if (text != "true" && text != "false") return false;
    *value = text == "true";
    return true;
}

std::string Hex32::Write(Type value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

bool Hex32::Read(const std::string& text, Type* value) {
    uint64_t v = 0;
    // The range is checked before narrowing, so 0x100000000 is refused rather than cut to 0.
    if (!ReadUnsigned(text, true, &v) || v > 0xFFFFFFFFull) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

std::string IntPair::Write(const Type& value) {
    return Int::Write(value[0]) + " " + Int::Write(value[1]);
}

bool IntPair::Read(const std::string& text, Type* value) {
    std::vector<std::string> words;
    // Both elements are read into v first, so a bad second word leaves value as it was.
    Type v{};
    if (!SplitWords(text, &words) || words.size() != 2 || !Int::Read(words[0], &v[0]) ||
        !Int::Read(words[1], &v[1]))
        return false;
    *value = v;
    return true;
}

std::string RealRange::Write(const Type& value) {
    return Real::Write(value[0]) + " " + Real::Write(value[1]);
}

bool RealRange::Read(const std::string& text, Type* value) {
    std::vector<std::string> words;
    Type v{};
    // Equal ends such as "5 5" are a valid range; "64 1" is refused.
    if (!SplitWords(text, &words) || words.size() != 2 || !Real::Read(words[0], &v[0]) ||
        !Real::Read(words[1], &v[1]) || v[1] < v[0])
        return false;
    *value = v;
    return true;
}

// On false, words may still hold what was split off before the bad quote, so use it only after
// true.
bool SplitWords(const std::string& text, std::vector<std::string>* words) {
    words->clear();
    for (size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        if (text[i] == '"') {
            // Stepping over the character after a backslash keeps an escaped quote from ending the
            // text. A trailing backslash can push i past the end, hence the >= below.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= text.size()) return false;
            ++i;
            if (i < text.size() && !IsBlank(text[i])) return false;  // "a"b
        } else {
            while (i < text.size() && !IsBlank(text[i])) ++i;
        }
        words->push_back(text.substr(start, i - start));
    }
    return true;
}

}  // namespace property

std::string AllowedInWords(const std::string& allowed) {
    // ".." is looked for before '|', the same order as in AllowsOne, so the message describes the
    // test that was applied.
    size_t dots = allowed.find("..");
    if (dots != std::string::npos) {
        std::string low = allowed.substr(0, dots), high = allowed.substr(dots + 2);
        return high.empty() ? low + " or more" : "from " + low + " to " + high;
    }
    std::string words;
    for (size_t start = 0;;) {
        size_t bar = allowed.find('|', start);
        std::string choice = allowed.substr(start, bar == std::string::npos ? bar : bar - start);
        // The last choice is joined with "or" and the ones between with commas: "a|b|c" becomes
        // "a, b or c".
        if (!words.empty()) words += bar == std::string::npos ? " or " : ", ";
        words += choice;
        if (bar == std::string::npos) return words;
        start = bar + 1;
    }
}

PropertyLine SplitPropertyLine(const std::string& line) {
    PropertyLine parts;
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    // '#' starts a comment only as the first non-blank character; later in the line it belongs to
    // the value.
    if (first == line.size() || line[first] == '#') {
        parts.blank = true;
        return parts;
    }
    // The first '=' divides the line, so a value may contain more of them.
    size_t equals = line.find('=', first);
    if (equals == std::string::npos) {
        parts.malformed = true;
        return parts;
    }
    size_t nameEnd = equals;
    while (nameEnd > first && IsBlank(line[nameEnd - 1])) --nameEnd;
    size_t valueStart = equals + 1, valueEnd = line.size();
    while (valueStart < valueEnd && IsBlank(line[valueStart])) ++valueStart;
    while (valueEnd > valueStart && IsBlank(line[valueEnd - 1])) --valueEnd;
    parts.name = line.substr(first, nameEnd - first);
    parts.value = line.substr(valueStart, valueEnd - valueStart);
    // The dot is allowed because AddNested names its rows "prefix.NAME".
    for (char c : parts.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'))
            parts.malformed = true;
    // An empty quoted text still passes, since its value is the two quotes.
    if (parts.name.empty() || parts.value.empty()) parts.malformed = true;
    return parts;
}

}  // namespace host
