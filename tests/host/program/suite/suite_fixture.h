// suite_fixture.h - test side: a suite of velkar test definitions on the cube at 48x60 with a
// passing, failing, masked, tolerant, xfail, xpass and skipped test, its expectations made by
// velkar test --update and then changed where a test needs it; the real velkar program run on
// it, and its JUnit file read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "host/presenters/png_writer.h"
#include "host/program/suite/child_process.h"  // ShellQuoted
#include "test_files.h"

namespace suitetest {

struct Ran {
    int status = -1;
    std::string out, err;
};

// velkar ARGS in folder dir, as a program of its own (velkar test starts further velkars).
inline Ran Velkar(const std::vector<std::string>& args, const std::string& dir) {
    std::string line = "cd " + host::ShellQuoted(dir) + " && " + host::ShellQuoted(VELKAR_PROGRAM);
    for (const std::string& a : args) line += " " + host::ShellQuoted(a);
    std::string outFile = dir + "/.stdout", errFile = dir + "/.stderr";
    line += " >" + host::ShellQuoted(outFile) + " 2>" + host::ShellQuoted(errFile) + " </dev/null";
    int raw = std::system(line.c_str());
    Ran ran;
    ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    ran.out = hosttest::ReadFile(outFile);
    ran.err = hosttest::ReadFile(errFile);
    return ran;
}

// One testcase of a JUnit file velkar test wrote.
struct Case {
    std::string outcome, message, device, suite;
    std::map<std::string, std::vector<std::string>> properties;
    std::string element;  // failure, error, skipped or ""
};

// The testcases by name ("TEST (DEVICE)").
inline std::map<std::string, Case> ReadJUnit(const std::string& path) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(path.c_str())) << path;
    std::map<std::string, Case> cases;
    for (pugi::xml_node suite : doc.child("testsuites").children("testsuite"))
        for (pugi::xml_node c : suite.children("testcase")) {
            Case k;
            k.suite = suite.attribute("name").value();
            for (pugi::xml_node p : c.child("properties").children("property"))
                k.properties[p.attribute("name").value()].push_back(p.attribute("value").value());
            k.outcome = k.properties["outcome"].empty() ? "" : k.properties["outcome"][0];
            k.device = k.properties["device"].empty() ? "" : k.properties["device"][0];
            for (const char* e : {"failure", "error", "skipped"})
                if (c.child(e)) {
                    k.element = e;
                    k.message = c.child(e).attribute("message").value();
                }
            EXPECT_EQ(cases.count(c.attribute("name").value()), 0u)
                << "twice: " << c.attribute("name").value();
            cases[c.attribute("name").value()] = k;
        }
    return cases;
}

// The picture at path changed by change(x, y, rgb) and written back.
template <typename Change>
void ChangePicture(const std::string& path, Change change) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(path, &w, &h, &rgb)) << path;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            change(x, y, p);
            pixels[static_cast<size_t>(y) * w + x] =
                uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
    host::ScreenView view;
    view.pixels = pixels.data();
    view.width = w;
    view.height = h;
    view.depth = 32;
    std::string error;
    ASSERT_TRUE(host::WritePng(path, view, 1, &error)) << error;
}

// The outcomes the suite below must come to, by testcase name.
inline const std::map<std::string, std::string>& ExpectedOutcomes() {
    static const std::map<std::string, std::string> outcomes = {
        {"pass (default)", "pass"},     {"fail (default)", "fail"},
        {"masked (default)", "pass"},   {"masked-short (default)", "fail"},
        {"tolerant (default)", "pass"}, {"intolerant (default)", "fail"},
        {"xfail (default)", "xfail"},   {"xpass (default)", "xpass"},
        {"skipped (default)", "skip"},  {"two-shots (default)", "pass"},
    };
    return outcomes;
}

// The suite, written into dir with its expectations: every test starts from the same three
// frames of the cube, and the expectations of the masked and tolerant tests are that picture
// changed (a square painted white; every channel moved by 3).
class Suite {
  public:
    Suite() {
        const std::string& d = dir_.path();
        std::filesystem::create_directories(d + "/make");
        hosttest::WriteFile(d + "/make/make.test.toml",
                            "app = \"velkar_02\"\nscreen = \"48x60\"\n"
                            "[[test]]\nname = \"pass\"\nexpect = \"../expect/pass\"\n"
                            "keys = \"frames 3; shot a.png\"\n"
                            "[[test]]\nname = \"two-shots\"\nexpect = \"../expect/two\"\n"
                            "keys = \"frames 3; shot a.png; frames 2; shot b.png\"\n");
        hosttest::WriteFile(d + "/cube.test.toml", Definition());
        Ran made = Velkar({"test", "make", "--update", "--out", "made"}, d);
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        for (const char* name : {"masked", "tolerant"}) {
            std::filesystem::create_directories(d + "/expect/" + name);
            std::filesystem::copy_file(d + "/expect/pass/a.png", d + "/expect/" + name + "/a.png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        ChangePicture(d + "/expect/masked/a.png", [](int x, int y, uint8_t* p) {
            if (x >= 10 && x < 20 && y >= 30 && y < 40) p[0] = p[1] = p[2] = 255;
        });
        ChangePicture(d + "/expect/tolerant/a.png", [](int, int, uint8_t* p) {
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[c] >= 3 ? p[c] - 3 : p[c] + 3);
        });
    }
    const std::string& dir() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }

    static std::string Definition() {
        return "# The cube at 48x60 after three frames, unless a test says otherwise.\n"
               "app = \"velkar_02\"\n"
               "screen = \"48x60\"\n"
               "keys = \"frames 3; shot a.png\"\n"
               "[[test]]\nname = \"pass\"\nexpect = \"expect/pass\"\n"
               "[[test]]\nname = \"fail\"\nexpect = \"expect/pass\"\n"
               "keys = \"frames 5; shot a.png\"\n"
               "[[test]]\nname = \"masked\"\nexpect = \"expect/masked\"\n"
               "masks = [{ x = 10, y = 30, width = 10, height = 10 }]\n"
               "[[test]]\nname = \"masked-short\"\nexpect = \"expect/masked\"\n"
               "masks = [{ x = 10, y = 30, width = 10, height = 9 }]\n"
               "[[test]]\nname = \"tolerant\"\nexpect = \"expect/tolerant\"\ntolerance = 3\n"
               "[[test]]\nname = \"intolerant\"\nexpect = \"expect/tolerant\"\ntolerance = 2\n"
               "[[test]]\nname = \"xfail\"\nexpect = \"expect/pass\"\n"
               "keys = \"frames 5; shot a.png\"\nxfail = \"turns further\"\n"
               "[[test]]\nname = \"xpass\"\nexpect = \"expect/pass\"\nxfail = \"was broken once\"\n"
               "[[test]]\nname = \"skipped\"\nskip = \"not today\"\n"
               "[[test]]\nname = \"two-shots\"\nexpect = \"expect/two\"\n"
               "keys = \"frames 3; shot a.png; frames 2; shot b.png\"\n";
    }

  private:
    hosttest::TempDir dir_;
};

}  // namespace suitetest
