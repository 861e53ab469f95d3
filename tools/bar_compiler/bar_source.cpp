// bar_source.cpp - build-time tool: parsing the readable .bar source.
#include "bar_source.h"

#include <array>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace barc {

namespace {

// Turns the text of a resource source into a list of resources with their final bytes, or into one
// error that names the source and line. Parser splits the source into numbered lines once, and
// run() then walks them with the cursor next_, one resource at a time. A text sits on a single
// line and is decoded by ParseQuoted. For an image, image() takes over the same cursor, consumes
// the palette and pixel lines through `end`, and leaves it on the line after. The first failure
// ends the parse, and ParseBarSource then drops what was gathered.
struct Line {
    int number;
    std::string text;  // without the end of line
};

// Strips '\r' as well, because getline cuts only at '\n' and a source with CRLF line ends would
// otherwise keep it on its last word. A line of nothing but blanks gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool IsBlankOrComment(const std::string& trimmed) { return trimmed.empty() || trimmed[0] == '#'; }

// Whitespace-separated words of a line, up to an opening quote (which stays in rest).
std::vector<std::string> Words(const std::string& s, std::string* rest) {
    // `text 7 "a b" # x` gives the words text and 7, and rest becomes `"a b" # x` for ParseQuoted
    // to take apart. A quote in the middle of a word does not stop the split, since only the first
    // character of a word is tested.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size()) break;
        if (s[i] == '"') {
            if (rest) *rest = s.substr(i);
            return words;
        }
        size_t b = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        words.push_back(s.substr(b, i - b));
    }
    // No quote was found, so rest is emptied; image() tests for this to refuse a quoted text after
    // its sizes.
    if (rest) rest->clear();
    return words;
}

// Takes decimal digits only: a sign or an empty word fails, and *out keeps its old value on
// failure. Leading zeros are allowed, so 007 and 7 give the same number.
bool ParseNumber(const std::string& word, unsigned long max, unsigned long* out) {
    if (word.empty() || word.size() > 10) return false;
    unsigned long value = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value > max) return false;
    *out = value;
    return true;
}

bool Reject(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

// The size of the code point picks the number of bytes: the first carries the length mark and the
// top bits, each later one six more bits. U+00E9 takes the second branch: 0xC0 | 3 gives C3 and
// 0x80 | 0x29 gives A9. Surrogates are not refused here, so the caller has to do that first.
void AppendUtf8(std::vector<uint8_t>& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<uint8_t>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<uint8_t>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
    }
}

// A quoted text with the escapes \\ \" \n \t \uXXXX; nothing but a comment may follow it.
bool ParseQuoted(const std::string& quoted, std::vector<uint8_t>* out, std::string* why) {
    if (quoted.empty() || quoted[0] != '"') return Reject(why, "expected a quoted text");
    size_t i = 1;
    // Collected apart from *out, so that a failed parse leaves the caller's vector as it was.
    std::vector<uint8_t> bytes;
    bool closed = false;
    while (i < quoted.size()) {
        char c = quoted[i++];
        if (c == '"') {
            closed = true;
            break;
        }
        if (c != '\\') {
            bytes.push_back(static_cast<uint8_t>(c));
            continue;
        }
        // A backslash as the very last character leaves closed false and is reported as a missing
        // closing quote.
        if (i >= quoted.size()) break;
        char e = quoted[i++];
        // The character is consumed together with its backslash, so an escaped quote does not
        // reach the test for the closing one.
        if (e == '\\' || e == '"') {
            bytes.push_back(static_cast<uint8_t>(e));
        } else if (e == 'n') {
            bytes.push_back('\n');
        } else if (e == 't') {
            bytes.push_back('\t');
        } else if (e == 'u') {
            // Checked up front because the loop below reads four characters without looking at the
            // end again.
            if (i + 4 > quoted.size()) return Reject(why, "\\u needs four hex digits");
            char32_t cp = 0;
            for (int k = 0; k < 4; ++k) {
                char h = quoted[i++];
                if (!std::isxdigit(static_cast<unsigned char>(h)))
                    return Reject(why, "\\u needs four hex digits");
                cp = cp * 16 + static_cast<char32_t>(
                                   std::isdigit(static_cast<unsigned char>(h))
                                       ? h - '0'
                                       : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
            }
            if (cp >= 0xD800 && cp <= 0xDFFF) return Reject(why, "\\u names a surrogate");
            AppendUtf8(bytes, cp);
        } else {
            return Reject(why, std::string("unknown escape \\") + e);
        }
    }
    if (!closed) return Reject(why, "text has no closing quote");
    std::string after = Trim(quoted.substr(i));
    if (!IsBlankOrComment(after)) return Reject(why, "unexpected words after the text");
    // Unescaped bytes were copied as they came, so the finished text is checked once as a whole.
    if (!formats::DecodeUtf8(bytes.data(), bytes.size())) return Reject(why, "text is not UTF-8");
    *out = std::move(bytes);
    return true;
}

// The caller has to make sure that both digits exist. "80" gives 8 * 16 + 0 = 128, and upper and
// lower case mean the same.
bool HexByte(const std::string& s, size_t at, uint8_t* out) {
    unsigned v = 0;
    for (size_t k = at; k < at + 2; ++k) {
        char h = s[k];
        if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
        v = v * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                      ? h - '0'
                                      : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
    }
    *out = static_cast<uint8_t>(v);
    return true;
}

// "none" (transparent), #RRGGBB or #RRGGBBAA.
bool ParseColour(const std::string& word, std::array<uint8_t, 4>* rgba) {
    if (word == "none") {
        *rgba = {0, 0, 0, 0};
        return true;
    }
    if (word.size() != 7 && word.size() != 9) return false;
    if (word[0] != '#') return false;
    // Alpha starts opaque and stays so in the short form: 7 characters give (7 - 1) / 2 = 3
    // rounds, 9 give 4. #FF800040 becomes 255, 128, 0, 64.
    std::array<uint8_t, 4> c = {0, 0, 0, 255};
    for (size_t k = 0; k < (word.size() - 1) / 2; ++k)
        if (!HexByte(word, 1 + 2 * k, &c[k])) return false;
    *rgba = c;
    return true;
}

class Parser {
  public:
    // Line numbers start at 1. lines_ does not change after this, which keeps the Line references
    // held by run() and image() valid.
    Parser(const std::string& source, const std::string& name) : name_(name) {
        std::istringstream in(source);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) lines_.push_back(Line{++number, text});
    }

    bool run(std::vector<BarResource>* out, std::string* error) {
        std::set<unsigned long> ids;
        while (next_ < lines_.size()) {
            // The cursor moves on before the line is parsed, so image() starts at the line below
            // its head.
            const Line& line = lines_[next_++];
            std::string trimmed = Trim(line.text);
            if (IsBlankOrComment(trimmed)) continue;
            std::string rest;
            std::vector<std::string> words = Words(trimmed, &rest);
            if (words.size() < 2)
                return fail(line, "expected `text <id> \"...\"` or `image`", error);
            unsigned long id = 0;
            if (!ParseNumber(words[1], 65535, &id))
                return fail(line, "resource id must be a number from 0 to 65535", error);
            // Ids are compared by value, so 7 and 007 clash, and texts and images share one set.
            if (!ids.insert(id).second)
                return fail(line, "resource id " + words[1] + " used twice", error);
            BarResource resource;
            resource.id = static_cast<uint16_t>(id);
            std::string why;
            if (words[0] == "text") {
                // Catches a stray word between the id and the quote; a missing quote leaves rest
                // empty and is reported by ParseQuoted.
                if (words.size() != 2) return fail(line, "text needs a quoted text", error);
                resource.kind = formats::ResourceKind::Text;
                if (!ParseQuoted(rest, &resource.bytes, &why)) return fail(line, why, error);
            } else if (words[0] == "image") {
                resource.kind = formats::ResourceKind::Image;
                // image() has already set *error with the line at fault, so nothing is added here.
                if (!image(line, words, rest, &resource.bytes, error)) return false;
            } else {
                return fail(line, "unknown resource kind `" + words[0] + "`", error);
            }
            out->push_back(std::move(resource));
        }
        return true;
    }

  private:
    bool fail(const Line& line, const std::string& why, std::string* error) {
        // A null error is allowed and just loses the message.
        if (error) *error = name_ + ":" + std::to_string(line.number) + ": " + why;
        return false;
    }

    // `image <id> <w> <h>`, then `color <char> <colour>` lines, `pixels`, h rows, `end`.
    bool image(const Line& head, const std::vector<std::string>& words, const std::string& rest,
               std::vector<uint8_t>* bytes, std::string* error) {
        unsigned long w = 0, h = 0;
        // Exactly four words and no quote, so a comment behind the sizes is refused too.
        if (words.size() != 4 || !rest.empty() ||
            !ParseNumber(words[2], formats::bar::kMaxImageSide, &w) ||
            !ParseNumber(words[3], formats::bar::kMaxImageSide, &h) || w == 0 || h == 0)
            return fail(head,
                        "expected `image <id> <width> <height>`, sides from 1 to " +
                            std::to_string(formats::bar::kMaxImageSide),
                        error);
        std::map<char, std::array<uint8_t, 4>> palette;
        // Palette up to `pixels`.
        for (;;) {
            // The source has ended and no line is left to blame, so the message names the image's
            // head line.
            if (next_ >= lines_.size()) return fail(head, "image has no `pixels` rows", error);
            const Line& line = lines_[next_++];
            std::string trimmed = Trim(line.text);
            if (IsBlankOrComment(trimmed)) continue;
            if (trimmed == "pixels") break;
            std::vector<std::string> cw = Words(trimmed, nullptr);
            std::array<uint8_t, 4> rgba;
            // A blank or a quote cannot be a palette character, because Words splits at the one
            // and stops at the other. '#' can be one.
            if (cw.size() != 3 || cw[0] != "color" || cw[1].size() != 1 ||
                !ParseColour(cw[2], &rgba))
                return fail(line,
                            "expected `color <char> <#RRGGBB | #RRGGBBAA | none>` or `pixels`",
                            error);
            if (!palette.emplace(cw[1][0], rgba).second)
                return fail(line, std::string("colour `") + cw[1] + "` defined twice", error);
        }
        bytes->clear();
        // Two bytes for each side, low byte first: 300 would be stored as 2C 01.
        bytes->push_back(static_cast<uint8_t>(w & 0xFF));
        bytes->push_back(static_cast<uint8_t>(w >> 8));
        bytes->push_back(static_cast<uint8_t>(h & 0xFF));
        bytes->push_back(static_cast<uint8_t>(h >> 8));
        unsigned long rows = 0;
        for (;;) {
            if (next_ >= lines_.size()) return fail(head, "image has no `end`", error);
            const Line& line = lines_[next_++];
            std::string row = Trim(line.text);
            // Only blank lines are skipped here. Since '#' may be a palette character, a row that
            // begins with it is pixels and not a comment.
            if (row.empty()) continue;
            if (row == "end") break;
            // Tested before the row is read, so the first surplus row is reported at its own line.
            if (rows == h) return fail(line, "more than " + std::to_string(h) + " rows", error);
            // Trimming cannot have cost a pixel, as blanks are not possible palette characters.
            if (row.size() != w)
                return fail(line,
                            "row of " + std::to_string(row.size()) + " pixels, expected " +
                                std::to_string(w),
                            error);
            for (char c : row) {
                auto found = palette.find(c);
                if (found == palette.end())
                    return fail(line, std::string("colour `") + c + "` not in the palette", error);
                // Four bytes a pixel after the four size bytes, so a finished 2 x 3 image holds 4
                // + 6 * 4 = 28.
                bytes->insert(bytes->end(), found->second.begin(), found->second.end());
            }
            ++rows;
        }
        if (rows != h)
            return fail(head, std::to_string(rows) + " rows, expected " + std::to_string(h), error);
        return true;
    }

    std::string name_;
    std::vector<Line> lines_;
    size_t next_ = 0;
};

}  // namespace

std::optional<std::vector<BarResource>> ParseBarSource(const std::string& source,
                                                       const std::string& name,
                                                       std::string* error) {
    std::vector<BarResource> resources;
    if (!Parser(source, name).run(&resources, error)) return std::nullopt;
    return resources;
}

}  // namespace barc
