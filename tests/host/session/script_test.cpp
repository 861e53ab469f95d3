// script_test.cpp - test side: the script parser and the key names.
#include "host/session/keys.h"
#include "host/session/script.h"
#include "host_test_util.h"

namespace {

using host::ParseScript;
using host::Script;
using host::ScriptCommand;
using Op = host::ScriptCommand::Op;

// Feeds text to the key and script parsers and compares what comes out, field by field for good
// input and by the start of the error for bad. The key checks go from name to code, from code back
// to name, and then through the list of names. The script checks pass ParseScript a separator, a
// source name for its errors, and a Script it adds commands to. Because parsing appends, a check
// that counts commands needs a fresh Script unless adding to an earlier one is the point.
TEST(Keys, NamesAndCodes) {
    struct Case {
        const char* name;
        uint16_t code;
    };
    for (Case c :
         {Case{"0", 0xE021}, Case{"9", 0xE02A}, Case{"5", 0xE026}, Case{"star", 0xE02B},
          Case{"pound", 0xE02C}, Case{"clr", 0xE030}, Case{"CLR", 0xE030}, Case{"up", 0xE031},
          Case{"down", 0xE032}, Case{"left", 0xE033}, Case{"right", 0xE034}, Case{"select", 0xE035},
          Case{"soft1", 0xE036}, Case{"SOFT2", 0xE037}, Case{"0xE0FF", 0xE0FF},
          Case{"0xe030", 0xE030}}) {
        // The result may hold no code, so the assertion has to stop the test before the
        // dereference below it.
        auto code = host::ParseKey(c.name);
        ASSERT_TRUE(code) << c.name;
        EXPECT_EQ(*code, c.code) << c.name;
    }
    // A digit key is a single character, so "10" names no key. "0x" has no digits after the
    // prefix, and 0x1E0300 does not fit in the 16 bits of a code.
    for (const char* bad : {"", "10", "enter", "0x", "0xG0", "0x1E0300", "-1", "0x-1"})
        EXPECT_FALSE(host::ParseKey(bad)) << bad;
    EXPECT_EQ(host::KeyName(0xE030), "clr");
    EXPECT_EQ(host::KeyName(0xE023), "2");
    // A code without a name comes back as hex text, a form ParseKey also reads, as 0xE0FF shows
    // above.
    EXPECT_EQ(host::KeyName(0xE0F0), "0xE0F0");
    EXPECT_EQ(host::KeyName(0xE037), "soft2");
    EXPECT_TRUE(host::KeyHasName(0xE036));
    EXPECT_FALSE(host::KeyHasName(0xE0F0));
    // Every name the list gives reads back as a key.
    std::string names = host::KeyNames();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The same idiom checks the error texts below.
    EXPECT_EQ(names.rfind("0-9, ", 0), 0u) << names;
    // Starts at 5, the length of "0-9, ", because that first item is a range and not itself a key
    // name.
    for (size_t at = 5; at < names.size();) {
        size_t comma = names.find(", ", at);
        // The last name has no comma after it: npos as the length takes the rest of the string,
        // and the step below then moves to the end and stops the loop.
        std::string name = names.substr(at, comma == std::string::npos ? comma : comma - at);
        EXPECT_TRUE(host::ParseKey(name)) << name;
        at = comma == std::string::npos ? names.size() : comma + 2;
    }
}

TEST(Script, EveryCommandParses) {
    Script script;
    std::string error;
    const char* text =
        "# a comment line\n"
        "wait 250\n"
        "frames 3   # trailing comment\n"
        "\n"
        "press up\n"
        "release 0xE031\n"
        "key 7\n"
        "tap select\n"
        "suspend\n"
        "resume\n"
        "command 11\n"
        "event 0x0405 1 0xDEADBEEF\n"
        "shot frame.png\n";
    ASSERT_TRUE(ParseScript(text, '\n', "s.txt", &script, &error)) << error;
    const auto& c = script.commands;
    // The text has 13 lines; the comment line and the blank one give no command, which leaves 11.
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[0].op, Op::Wait);
    EXPECT_EQ(c[0].count, 250u);
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[1].op, Op::Frames);
    EXPECT_EQ(c[1].count, 3u);
    EXPECT_EQ(c[2].op, Op::Press);
    EXPECT_EQ(c[2].code, KeyUp);
    // Skipped lines still count towards line numbers: comment 1, wait 2, frames 3, blank 4, press
    // 5.
    EXPECT_EQ(c[2].line, 5);
    EXPECT_EQ(c[3].op, Op::Release);
    // The script gives this key as 0xE031, and it must yield the same code as the name "up" two
    // commands earlier.
    EXPECT_EQ(c[3].code, KeyUp);
    EXPECT_EQ(c[4].op, Op::Key);
    // Digit codes run upwards from 0xE021 for "0", so "7" is 0xE021 + 7 = 0xE028.
    EXPECT_EQ(c[4].code, 0xE028);
    EXPECT_EQ(c[5].op, Op::Tap);
    EXPECT_EQ(c[5].code, KeySelect);
    EXPECT_EQ(c[6].op, Op::Suspend);
    EXPECT_EQ(c[7].op, Op::Resume);
    EXPECT_EQ(c[8].op, Op::Command);
    EXPECT_EQ(c[8].code, 11);
    EXPECT_EQ(c[9].op, Op::Event);
    EXPECT_EQ(c[9].code, 0x0405);
    EXPECT_EQ(c[9].word, 1);
    EXPECT_EQ(c[9].dword, 0xDEADBEEFu);
    EXPECT_EQ(c[10].op, Op::Shot);
    EXPECT_EQ(c[10].file, "frame.png");
}

// Numbers are decimal whatever their leading zeros, or hex after 0x; nothing is octal.
TEST(Script, NumbersAreDecimalOrHexNeverOctal) {
    // A row holds 0 in the fields its command does not use, and the loop compares only the fields
    // that belong to the row's op.
    struct Case {
        const char* text;
        Op op;
        uint64_t count;   // wait, frames
        uint16_t code;    // command, event
        uint32_t dword;   // event
    };
    // The values are chosen so that an octal reading would show: 0100 would give 64 instead of
    // 100, 011 would give 9 instead of 11, and 08 would not be a valid number.
    const Case cases[] = {
        {"wait 0100", Op::Wait, 100, 0, 0},
        {"wait 08", Op::Wait, 8, 0, 0},
        {"wait 0", Op::Wait, 0, 0, 0},
        {"wait 0x10", Op::Wait, 16, 0, 0},
        {"wait 0X1f", Op::Wait, 31, 0, 0},
        {"frames 010", Op::Frames, 10, 0, 0},
        {"frames 0009", Op::Frames, 9, 0, 0},
        {"command 011", Op::Command, 0, 11, 0},
        {"event 0256 0 0100", Op::Event, 0, 256, 100},
        {"event 0x0100 0xE031 0x00000005", Op::Event, 0, 0x0100, 5},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.text, '\n', "s.txt", &script, &error)) << c.text << ": " << error;
        ASSERT_EQ(script.commands.size(), 1u) << c.text;
        const ScriptCommand& cmd = script.commands[0];
        EXPECT_EQ(cmd.op, c.op) << c.text;
        if (c.op == Op::Wait || c.op == Op::Frames) {
            EXPECT_EQ(cmd.count, c.count) << c.text;
        }
        if (c.op == Op::Command || c.op == Op::Event) {
            EXPECT_EQ(cmd.code, c.code) << c.text;
        }
        if (c.op == Op::Event) {
            EXPECT_EQ(cmd.dword, c.dword) << c.text;
        }
    }
    // Not all of these are malformed numbers: 0x0 is well formed but frames needs at least 1, and
    // 0x10000 is 65536, one past the largest item id.
    for (const char* bad : {"wait 0x", "wait 0xG", "wait 1e3", "wait 0b101", "wait 10ms",
                            "frames 0x0", "command 0x10000", "event 1 2 +3", "wait 0x-1"}) {
        Script script;
        std::string error;
        EXPECT_FALSE(ParseScript(bad, '\n', "s.txt", &script, &error)) << bad;
        EXPECT_EQ(error.rfind("velkar: s.txt line 1: ", 0), 0u) << bad << ": " << error;
    }
}

TEST(Script, KeysItemsAreSeparatedBySemicolons) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("tap select; frames 5;;shot a.png", ';', "--keys", &script, &error));
    ASSERT_EQ(script.commands.size(), 3u);
    // The empty item between the two semicolons adds no command but is counted: tap 1, frames 2,
    // empty 3, shot 4.
    EXPECT_EQ(script.commands[2].line, 4);
    // Appends: a script and --keys make one run.
    ASSERT_TRUE(ParseScript("wait 1", ';', "--keys", &script, &error));
    EXPECT_EQ(script.commands.size(), 4u);
}

TEST(Script, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Range rows sit just past a limit where they can: 0x10000 is one more than 16 bits hold, and
    // 0x100000000 one more than 32 bits hold.
    const Case cases[] = {
        {"wait 10\njump 3", "velkar: s.txt line 2: unknown command 'jump'"},
        {"wait", "velkar: s.txt line 1: wait takes 1 argument, not 0"},
        {"wait -5", "velkar: s.txt line 1: wait needs milliseconds, not '-5'"},
        {"wait 1.5", "velkar: s.txt line 1: wait needs milliseconds, not '1.5'"},
        {"\n\nframes 0", "velkar: s.txt line 3: frames needs a count of 1 or more, not '0'"},
        {"press", "velkar: s.txt line 1: press takes 1 argument, not 0"},
        {"press enter", "velkar: s.txt line 1: unknown key 'enter'"},
        {"tap up down", "velkar: s.txt line 1: tap takes 1 argument, not 2"},
        {"suspend now", "velkar: s.txt line 1: suspend takes 0 arguments, not 1"},
        {"command 70000", "velkar: s.txt line 1: command needs an item id of 0 to 65535"},
        {"event 1 2", "velkar: s.txt line 1: event takes 3 arguments, not 2"},
        {"event 0x10000 0 0", "velkar: s.txt line 1: event code must be 0 to 0xFFFF"},
        {"event 1 0x10000 0", "velkar: s.txt line 1: event word must be 0 to 0xFFFF"},
        {"event 1 0 0x100000000", "velkar: s.txt line 1: event long must be 0 to 0xFFFFFFFF"},
        {"shot", "velkar: s.txt line 1: shot takes 1 argument, not 0"},
    };
    for (const Case& c : cases) {
        Script script;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, '\n', "s.txt", &script, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << " -> " << error;
        EXPECT_TRUE(script.commands.empty()) << "a bad script adds nothing: " << c.text;
    }
    Script script;
    std::string error;
    EXPECT_FALSE(ParseScript("tap up; bogus", ';', "--keys", &script, &error));
    EXPECT_EQ(error.rfind("velkar: --keys line 2: unknown command 'bogus'", 0), 0u) << error;
}

}  // namespace
