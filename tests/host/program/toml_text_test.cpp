// toml_text_test.cpp - test side: TOML made ASCII for toml++ (whose 3.3 meets undefined
// behaviour at a character beyond ASCII outside a well-formed string): the same values, each
// character beyond ASCII in a string as its escape, a literal string as a basic one; such a
// character outside a string or comment, or text that is not UTF-8, refused with its line.
#include <gtest/gtest.h>

#include <string>

#include "host/program/toml_text.h"

namespace {

// The ascii field is the exact text expected back, spacing and line breaks included, not just an
// equivalent document.
struct Written {
    const char* what;
    std::string text, ascii;
};

class AsciiTomlWrites : public ::testing::TestWithParam<Written> {};

TEST_P(AsciiTomlWrites, TheSameValuesInAscii) {
    std::string ascii, error;
    ASSERT_TRUE(host::AsciiToml(GetParam().text, "t.toml", &ascii, &error)) << error;
    EXPECT_EQ(ascii, GetParam().ascii) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AsciiTomlWrites,
    ::testing::Values(
        Written{"plain ASCII", "[screen]\nwidth = 176 # px\n", "[screen]\nwidth = 176 # px\n"},
        Written{"a basic string", "t = \"caf\xC3\xA9\"\n", "t = \"caf\\u00E9\"\n"},
        Written{"beyond the first plane", "t = \"\xF0\x9F\x93\xB1\"", "t = \"\\U0001F4F1\""},
        Written{"a comment", "# caf\xC3\xA9\nh = 1 # \xE2\x86\x91\n", "# caf?\nh = 1 # ?\n"},
        Written{"a literal string", "t = 'a\\b\"\xC3\xA9'\n", "t = \"a\\\\b\\\"\\u00E9\"\n"},
        Written{"an escaped quote", "t = \"a\\\"\xC3\xA9\"\n", "t = \"a\\\"\\u00E9\"\n"},
        Written{"multi-line basic", "t = \"\"\"\n\xC3\xA9\"\"\"\"\n",
                "t = \"\"\"\n\\u00E9\"\"\"\"\n"},
        Written{"multi-line literal", "t = '''\n\\\xC3\xA9'''' # x\n",
                "t = \"\"\"\n\\\\\\u00E9'\"\"\" # x\n"},
        Written{"a quoted key", "\"caf\xC3\xA9\" = 1\n", "\"caf\\u00E9\" = 1\n"},
        Written{"a literal string left open stays open", "t = 'ab\nw = 1\n", "t = \"ab\nw = 1\n"}),
    [](const ::testing::TestParamInfo<Written>& tested) {
        // Named by index because GoogleTest allows only letters, digits and underscores in these
        // names, and the descriptions contain spaces.
        return "text" + std::to_string(tested.index);
    });

struct Refused {
    const char* what;
    std::string text, error;
};

class AsciiTomlRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(AsciiTomlRefuses, WithOneLineNamingTheLine) {
    std::string ascii, error;
    EXPECT_FALSE(host::AsciiToml(GetParam().text, "t.toml", &ascii, &error)) << GetParam().what;
    // Only the beginning is compared, so a message may go on after the expected text.
    EXPECT_EQ(error.substr(0, GetParam().error.size()), GetParam().error) << GetParam().what;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

const std::string kOutside = "a character beyond ASCII outside a string or a comment";

INSTANTIATE_TEST_SUITE_P(
    Texts, AsciiTomlRefuses,
    ::testing::Values(
        Refused{"a key", "\xC3\xA9 = 1\n", "velkar: t.toml line 1: " + kOutside},
        Refused{"after a value", "a = 1\nb = 2 \xC3\xA1\n", "velkar: t.toml line 2: " + kOutside},
        Refused{"in a table's name", "[t\xC2\xA1]\n", "velkar: t.toml line 1: " + kOutside},
        Refused{"where the fuzzer found it",
                "\xEF\xBA\xBF"
                "be_size = 2",
                "velkar: t.toml line 1: " + kOutside},
        Refused{"after a closed string", "t = \"a\" \xC3\xA9\n",
                "velkar: t.toml line 1: " + kOutside},
        Refused{"after a one-line string left open", "t = \"x\nb = \xC3\xA9\n",
                "velkar: t.toml line 2: " + kOutside},
        Refused{"a broken sequence", "t = \"\xC3\"\n", "velkar: t.toml line 1: not UTF-8 text"},
        Refused{"an overlong one", "# \xC0\xAF\n", "velkar: t.toml line 1: not UTF-8 text"},
        Refused{"a surrogate", "t = '\xED\xA0\x80'\n", "velkar: t.toml line 1: not UTF-8 text"}),
    [](const ::testing::TestParamInfo<Refused>& tested) {
        return "text" + std::to_string(tested.index);
    });

TEST(ParseTomlText, GivesTheValuesTheTextHasAndOneLineErrors) {
    toml::table table;
    std::string error;
    ASSERT_TRUE(
        host::ParseTomlText("a = 'caf\xC3\xA9 \\ \"x\"'\nb = \"\xE2\x86\x91\"\n# \xC3\xA9\n",
                            "my.toml", &table, &error))
        << error;
    EXPECT_EQ(table["a"].value_or(std::string()), "caf\xC3\xA9 \\ \"x\"");
    EXPECT_EQ(table["b"].value_or(std::string()), "\xE2\x86\x91");
    // toml++'s own errors, control characters it quotes written as escapes.
    EXPECT_FALSE(host::ParseTomlText("base = t\n", "my.toml", &table, &error));
    EXPECT_EQ(error.rfind("velkar: my.toml line 1: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // An invalid escape stays one, whatever follows the backslash.
    EXPECT_FALSE(host::ParseTomlText("a = \"\\\xC3\xA9\"\n", "my.toml", &table, &error));
    // The conversion changes the opening quote to a double one but adds no closing quote, so
    // toml++ still meets an unfinished string.
    EXPECT_FALSE(host::ParseTomlText("a = 'x\nb = 1\n", "my.toml", &table, &error))
        << "a literal string left open is still an error";
}

// Newline, tab and carriage return get their short escapes, other control characters and 7F get \x
// with two digits, and UTF-8 text passes through unchanged. The input literal is split after \x01
// so that the letter e is not taken as another hex digit.
TEST(OneLine, WritesControlCharactersAsEscapes) {
    EXPECT_EQ(host::OneLine("a\nb\tc\rd\x01"
                            "e\x7F"),
              "a\\nb\\tc\\rd\\x01e\\x7F");
    EXPECT_EQ(host::OneLine("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
