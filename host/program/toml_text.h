// toml_text.h - host side: a TOML text the user wrote (the settings file, a device profile)
// parsed with toml++, with one error line naming the file and the line.
//
// Debian 12's toml++ (3.3) reaches __builtin_unreachable (undefined behaviour) when it asks
// whether a character beyond ASCII is blank, which it does wherever it meets one outside a
// well-formed string. So toml++ is only ever given ASCII: the text is first written anew with
// the same values, every character beyond ASCII in a string as its \u escape (a literal string
// becoming a basic one), in a comment as '?', and anywhere else refused, as TOML refuses it.
#pragma once

#include <toml++/toml.h>

#include <string>

namespace host {

// text as ASCII TOML of the same values. False and "velkar: SOURCE line N: what" when text is
// not UTF-8, or has a character beyond ASCII outside a string or a comment.
bool AsciiToml(const std::string& text, const std::string& source, std::string* ascii,
               std::string* error);

// text with its control characters written as escapes (\n, \t, \x01), for a one-line message.
std::string OneLine(const std::string& text);

// Parses text (source names it) into table. False and "velkar: SOURCE line N: what" when it is
// no TOML.
bool ParseTomlText(const std::string& text, const std::string& source, toml::table* table,
                   std::string* error);

}  // namespace host
