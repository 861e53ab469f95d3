// toml_text.cpp - host side: TOML text made ASCII for toml++, and its errors as one line.
#include "host/program/toml_text.h"

#include <cstdio>

namespace host {

namespace {

// The code point of the UTF-8 sequence at text[i] and its length; 0 for a malformed one.
size_t DecodeUtf8At(const std::string& text, size_t i, char32_t* point) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // The lead byte's high bits give the length. A continuation byte (0x80 to 0xBF) or one from
    // 0xF8 up fits no pattern and gives 0.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return 0;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4. C3 A9
    // gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The shortest form only, no surrogates, nothing past U+10FFFF.
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by length: C0 80 decodes to 0, below the 0x80 that two bytes must reach,
    // and is refused.
    if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
    *point = c;
    return length;
}

std::string Escape(char32_t c) {
    char text[16];
    if (c <= 0xFFFF)
        std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
    else
        std::snprintf(text, sizeof text, "\\U%08X", static_cast<unsigned>(c));
    return text;
}

}  // namespace

bool AsciiToml(const std::string& text, const std::string& source, std::string* ascii,
               std::string* error) {
    enum class In { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };
    In in = In::Plain;
    int line = 1;
    std::string out;
    out.reserve(text.size());
    // Returns false so that a caller can return its result directly; line is the one reached when
    // it is called.
    auto fail = [&](const std::string& what) {
        if (error) *error = "velkar: " + source + " line " + std::to_string(line) + ": " + what;
        return false;
    };
    // compare cuts the range off at the end of text, so fewer than three characters left is simply
    // no match.
    auto at = [&](size_t i, const char* three) { return text.compare(i, 3, three) == 0; };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            char32_t point = 0;
            size_t length = DecodeUtf8At(text, i, &point);
            if (!length) return fail("not UTF-8 text");
            // One less than the length, as the loop's own ++i takes the last step.
            i += length - 1;
            switch (in) {
            case In::Plain:
                return fail(
                    "a character beyond ASCII outside a string or a comment (names and numbers "
                    "are ASCII; quote the text)");
            case In::Comment:
                out += '?';
                break;
            default:
                // Right for the literal strings as well, since they are written out as basic ones,
                // where escapes are read.
                out += Escape(point);
            }
            continue;
        }
        if (c == '\n') {
            ++line;
            // A comment and a one-line string end with their line (an open string is toml++'s
            // error to tell).
            if (in == In::Comment || in == In::Basic || in == In::Literal) in = In::Plain;
            // Each line break is kept, so line numbers in the ASCII text are those of the source,
            // which ParseTomlText relies on for its messages.
            out += c;
            continue;
        }
        switch (in) {
        // Three quotes are tested before one, or """ would read as an empty string and a new
        // opening quote. The basic and comment branches leave their last character to the shared
        // append below; the literal ones have written their whole opening and skip it.
        case In::Plain:
            if (c == '#') {
                in = In::Comment;
            } else if (at(i, "\"\"\"")) {
                in = In::MultiBasic, out += "\"\"", i += 2;
            } else if (at(i, "'''")) {
                in = In::MultiLiteral, out += "\"\"\"", i += 2;
                continue;
            } else if (c == '"') {
                in = In::Basic;
            } else if (c == '\'') {
                in = In::Literal, out += '"';
                continue;
            }
            out += c;
            break;
        case In::Comment:
            out += c;
            break;
        case In::Basic:
        case In::MultiBasic:
            if (c == '\\' && i + 1 < text.size()) {
                // An escape; one of a character beyond ASCII is none, and stays an error.
                bool plain = static_cast<unsigned char>(text[i + 1]) < 0x80;
                out += c;
                out += plain ? text[i + 1] : '?';
                // The pair swallows a line break after a backslash, so it is counted here and not
                // by the newline branch.
                if (text[++i] == '\n') ++line;
                // Back on the backslash, so the loop's ++i lands on the character and decodes it.
                if (!plain) --i;  // the character itself is checked as any other
                continue;
            }
            if (in == In::Basic && c == '"') {
                in = In::Plain;
            } else if (in == In::MultiBasic && at(i, "\"\"\"")) {
                // Up to two more quotes belong to the string ("""a"""" ends with a quote).
                out += "\"\"";
                // Now on the third closing quote; the append after this block writes the last one.
                i += 2;
                while (i + 1 < text.size() && text[i + 1] == '"') out += '"', ++i;
                in = In::Plain;
            }
            out += c;
            break;
        case In::Literal:
        case In::MultiLiteral:
            // Written as a basic string: its backslashes and quotes escaped.
            if (in == In::Literal && c == '\'') {
                in = In::Plain, out += '"';
            } else if (in == In::MultiLiteral && at(i, "'''")) {
                // Extra quotes are content, so they go before the new closing: '''a'''' becomes
                // """a'""".
                i += 2;
                while (i + 1 < text.size() && text[i + 1] == '\'') out += '\'', ++i;
                in = In::Plain, out += "\"\"\"";
            } else if (c == '\\' || c == '"') {
                // A literal 'C:\x' thus becomes "C:\\x", which reads back as the same value.
                out += '\\', out += c;
            } else {
                out += c;
            }
            break;
        }
    }
    *ascii = std::move(out);
    return true;
}

std::string OneLine(const std::string& text) {
    std::string out;
    // Unsigned, so that bytes from 0x80 up are not taken for control characters and UTF-8 passes
    // through unchanged. Backslashes are not doubled, so the result is for reading, not for
    // turning back.
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool ParseTomlText(const std::string& text, const std::string& source, toml::table* table,
                   std::string* error) {
    std::string ascii;
    // AsciiToml has already set the error here.
    if (!AsciiToml(text, source, &ascii, error)) return false;
    // The table is assigned only once parse has returned, so a parse error leaves it as it was.
    try {
        *table = toml::parse(ascii, source);
    } catch (const toml::parse_error& e) {
        if (error)
            *error = "velkar: " + source + " line " + std::to_string(e.source().begin.line) + ": " +
                     OneLine(std::string(e.description()));
        return false;
    }
    return true;
}

}  // namespace host
