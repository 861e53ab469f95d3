// test_definition.h - host side: the test definitions `velkar test` runs, read from TOML files.
//
// A file holds one test, or a suite of them as [[test]] tables whose keys override the file's
// own top-level keys. Every value is checked when the file is read; a bad one is one error
// naming the file, the line and the field, and then nothing runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/program/expectations.h"  // PictureMask

namespace host {

// How long one run may take before velkar test stops it, unless its definition says.
constexpr double kDefaultTestTimeoutSeconds = 300;
// The most a definition file may hold.
constexpr uint64_t kMaxDefinitionBytes = 1u << 20;
// A folder given to velkar test is searched for files ending so.
constexpr const char* kDefinitionSuffix = ".test.toml";

// One device a test runs on: a shipped profile by name, or a profile file beside the
// definition.
struct TestDevice {
    std::string option;  // what velkar run's --device gets: the name, or the file's path
    std::string label;   // its name in results and reports, and its expectation folder
};

struct TestDefinition {
    std::string file;                 // the definition file, as found
    std::string suite;                // the file's name without its suffix: the JUnit suite
    int line = 0;                     // where the test begins in the file
    std::string name;                 // unique among the tests run together
    std::string app;                  // an app name or folder (velkar run's APP)
    std::vector<TestDevice> devices;  // none: the default handset, pictures in expect itself
    std::string screen;               // velkar run's --screen, when given
    int depth = 0;                    // --depth, when given (16 or 32)
    std::string keys;                 // --keys
    std::string script;               // --script, the file's path
    uint64_t frames = 0;              // --frames, when given
    std::string expect;  // the expectations folder; with devices, one folder per device in it
    int tolerance = 0;   // per colour channel
    std::vector<PictureMask> masks;
    std::string xfail;   // why the test is expected to fail (empty: it is expected to pass)
    std::string skip;    // why the test is not run (empty: it is run)
    bool strict = true;  // --strict: a leak fails the test
    double timeoutSeconds = kDefaultTestTimeoutSeconds;
};

// The definition files of paths, in order: a file as given (whatever its name), a folder
// searched through for *.test.toml (sorted; hidden folders and build trees, folders holding a
// CMakeCache.txt, are passed over). False and a one-line error when a path does not exist.
bool FindDefinitionFiles(const std::vector<std::string>& paths, std::vector<std::string>* files,
                         std::string* error);

// The tests of one definition file, appended to tests. False and one line
// ("velkar: FILE line N: FIELD: what is wrong") for the first thing wrong in it.
bool ReadTestDefinitions(const std::string& file, std::vector<TestDefinition>* tests,
                         std::string* error);

// Every test of every file of paths; names must be unique across them. False and one line for
// the first problem.
bool LoadTestDefinitions(const std::vector<std::string>& paths, std::vector<TestDefinition>* tests,
                         std::string* error);

}  // namespace host
