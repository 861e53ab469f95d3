// new_project_test.cpp - test side: `velkar new`: names, class ids, the files written from the
// built-in template, and a folder that is not empty refused.
#include "host/program/new_project.h"

#include "host/program/applet_template.h"
#include "host/program/suite/test_definition.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::ReadFile;
using hosttest::TempDir;

// A name starts with a letter, goes on with letters, digits or underscores, and is at most 64
// characters long: 64 times 'a' passes and 65 times fails.
TEST(NewProject, NamesThatCanNameAModule) {
    const std::pair<std::string, bool> cases[] = {
        {"hello", true},   {"my_applet2", true}, {"A", true},        {"", false},
        {"2fast", false},  {"_x", false},        {"has-dash", false}, {"sp ace", false},
        {"a/b", false},    {std::string(64, 'a'), true}, {std::string(65, 'a'), false},
    };
    // CheckProjectName answers with an error text, so an empty answer means the name is good.
    for (const auto& [name, ok] : cases)
        EXPECT_EQ(host::CheckProjectName(name).empty(), ok) << name;
}

// The id must be the same whenever it is worked out from the same name, because the generated
// CMakeLists.txt carries it and the test below computes it again to compare.
TEST(NewProject, ClassIdsComeFromTheName) {
    EXPECT_EQ(host::ClassIdForName("hello"), host::ClassIdForName("hello"));
    EXPECT_NE(host::ClassIdForName("hello"), host::ClassIdForName("hellp"));
    // The ids tried here share the upper half 0x0102, which leaves 16 bits to tell names apart.
    // Two different names can therefore meet in one id; the inequality above holds for that pair
    // and is no promise for others.
    for (const char* name : {"a", "hello", "velkar_01", "zzzzzzzz"})
        EXPECT_EQ(host::ClassIdForName(name) & 0xFFFF0000u, 0x01020000u) << name;
}

TEST(NewProject, WritesEveryTemplateFileWithTheNameFilledIn) {
    TempDir dir;
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(host::WriteNewProject("bouncer", dir / "p", &written, &error)) << error;
    const auto& files = host::AppletTemplateFiles();
    // The list of written files has one entry for each template file, so a file that was skipped
    // shows up here even if it is missing from the names below.
    ASSERT_EQ(written.size(), files.size());
    for (const char* expected : {"CMakeLists.txt", "applet.cpp", "colours.txt", "README.md",
                                 "tests/golden.script", "tests/golden/start.png",
                                 "tests/golden.test.toml", "tests/golden/gl-trace.txt"})
        EXPECT_TRUE(std::filesystem::exists(dir / "p/" + expected)) << expected;
    // The project's golden test is a velkar test definition of its own app.
    std::vector<host::TestDefinition> tests;
    // The definition is read from the finished project by the same reader that takes test
    // definitions, so a placeholder left in it or a broken line would fail here. Its script and
    // expectations must resolve to paths inside the new project.
    ASSERT_TRUE(host::ReadTestDefinitions(dir / "p/tests/golden.test.toml", &tests, &error)) << error;
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].app, "bouncer");
    EXPECT_EQ(tests[0].script, dir / "p/tests/golden.script");
    EXPECT_EQ(tests[0].expect, dir / "p/tests/golden");
    // In the source tree the template's definition, placeholders and all, is no definition that
    // velkar test would find and run; in the project it is one.
    for (const host::TemplateFile& file : files) {
        const std::string path = file.path;
        const std::string suffix = host::kDefinitionSuffix;
        // The size comparison has to come first. For a path shorter than the suffix the unsigned
        // subtraction would wrap to a huge position, and compare would throw.
        EXPECT_FALSE(path.size() >= suffix.size() &&
                     path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            << path;
    }
    for (const host::TemplateFile& file : files) {
        // Template paths and project paths can differ, so ProjectPathOf gives the name under which
        // the file was written.
        std::string text = ReadFile(dir / "p/" + host::ProjectPathOf(file.path));
        if (std::string(file.path).find(".png") != std::string::npos) {
            // Pictures are copied byte for byte with nothing filled in. The string is built with
            // an explicit size because PNG data contains zero bytes, at which a plain C string
            // would end.
            EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(file.data), file.size));
            continue;
        }
        EXPECT_EQ(text.find("@APPLET_"), std::string::npos) << file.path;
        EXPECT_EQ(text.find("@VELKAR_"), std::string::npos) << file.path;
    }
    char cls[16];
    // The text is ten characters, 0x and eight digits, plus the terminating zero, so it fits the
    // 16 bytes. Leading zeros are kept, as in 0x0102....
    std::snprintf(cls, sizeof cls, "0x%08X", host::ClassIdForName("bouncer"));
    std::string cmake = ReadFile(dir / "p/CMakeLists.txt");
    EXPECT_NE(cmake.find("project(bouncer "), std::string::npos) << cmake;
    EXPECT_NE(cmake.find("velkar_add_module(bouncer\n  CLASS " + std::string(cls)),
              std::string::npos)
        << cmake;
    EXPECT_NE(cmake.find("find_package(Velkar"), std::string::npos);
    EXPECT_NE(ReadFile(dir / "p/README.md").find("velkar run build/apps/bouncer"),
              std::string::npos);
    // The guide where this velkar has it (here, a build: the source tree's), a file that is there.
    std::string readme = ReadFile(dir / "p/README.md");
    // The match starts at the bracket, so at + 2 skips the bracket and the backtick and lands on
    // the slash. The path then runs up to the next backtick, and searching for the slash requires
    // it to be absolute.
    size_t at = readme.find("(`/");
    ASSERT_NE(at, std::string::npos) << readme;
    std::string guide = readme.substr(at + 2, readme.find('`', at + 2) - at - 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(guide)) << guide;
    EXPECT_EQ(std::filesystem::path(guide).filename(), "write_an_applet.md");
}

TEST(NewProject, TheCommandRefusesAFolderInUseAndBadArguments) {
    TempDir dir;
    std::filesystem::create_directories(dir / "used");
    hosttest::WriteFile(dir / "used/keep.txt", "mine");
    struct Case {
        std::vector<std::string> argv;
        int status;
        const char* message;
    };
    // Wrong arguments and bad names give status 2, while a folder in use gives 1: there the
    // command line was fine and the place was not.
    const Case cases[] = {
        {{"velkar", "new"}, 2, "usage: velkar new NAME [DIR]"},
        {{"velkar", "new", "a", "b", "c"}, 2, "usage"},
        {{"velkar", "new", "no-dash"}, 2, "may hold only letters"},
        {{"velkar", "new", "fine", dir / "used"}, 1, "exists and is not an empty folder"},
    };
    for (const Case& c : cases) {
        MemoryFile out, err;
        EXPECT_EQ(host::NewProjectCommand(c.argv, out.get(), err.get()), c.status);
        EXPECT_NE(err.text().find(c.message), std::string::npos) << err.text();
    }
    // The refusal must come before anything is written, so the file already in the folder keeps
    // its content.
    EXPECT_EQ(ReadFile(dir / "used/keep.txt"), "mine");
    std::filesystem::create_directories(dir / "empty");
    MemoryFile out, err;
    // A folder that exists but is empty is accepted, so the rule is about content and not about
    // existence.
    EXPECT_EQ(host::NewProjectCommand({"velkar", "new", "fine", dir / "empty"}, out.get(),
                                      err.get()),
              0)
        << err.text();
    // The output ends the job by naming the next command, with the build folder placed inside the
    // project.
    EXPECT_NE(out.text().find("cmake -S " + dir / "empty" + " -B " + dir / "empty/build"),
              std::string::npos)
        << out.text();
}

}  // namespace
