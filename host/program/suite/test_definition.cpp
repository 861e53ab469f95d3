// test_definition.cpp - host side: reading and checking test definition files (toml++).
#include "host/program/suite/test_definition.h"

#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "host/platform/input_file.h"
#include "host/program/device_catalog.h"
#include "host/program/options.h"
#include "host/session/app_folder.h"
#include "host/session/script.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// What went wrong, already in "FILE line N: ..." form; thrown to leave the file at once.
struct Refusal {
    std::string text;
};

// One test's reading: where it is, and the checks the run's own options make.
struct Reader {
    const std::string& file;
    fs::path dir;      // the definition's folder: relative paths start there
    CLI::App options;  // velkar run's options, to check values as velkar run would
    // Only there for AddRunOptions: a test takes its values from the file, so what one check
    // leaves in here does not reach a TestDefinition.
    RunConfig scratch;

    Reader(const std::string& f) : file(f), dir(fs::path(f).parent_path()) {
        AddRunOptions(options, scratch);
    }

    // Leaves by exception, so the code after a refuse may rely on the condition it guards.
    // ReadTestDefinitions catches the Refusal and turns it into its error text.
    [[noreturn]] void refuse(const toml::node& at, const std::string& what) const {
        throw Refusal{"velkar: " + file + " line " + std::to_string(at.source().begin.line) + ": " +
                      what};
    }

    // Works on the text alone, without looking at the disk: in suites/menu.test.toml, ../apps/demo
    // becomes suites/../apps/demo and then apps/demo. An absolute path is only normalized, and so
    // is a relative one when the definition's own path has no folder.
    std::string path(const std::string& given) const {
        fs::path p(given);
        return (p.is_absolute() || dir.empty() ? p : dir / p).lexically_normal().string();
    }

    // Checked as velkar run checks its option; the message then names the field.
    void checkOption(const toml::node& at, const std::string& field, const std::string& option,
                     const std::string& text) {
        // GiveOptionValue's message may begin with the option, which the definition does not
        // contain: a leading --depth is swapped for the field's name, depth. A message that begins
        // otherwise goes out unchanged.
        std::string refused;
        if (GiveOptionValue(options, option, text, &refused)) return;
        if (refused.rfind(option, 0) == 0) refused = field + refused.substr(option.size());
        refuse(at, refused);
    }
};

// Another reader's one-line error, to follow the definition's own "FILE line N: " after it.
std::string WithoutProgramName(const std::string& error) {
    // refuse puts the program's name in front itself, so without this cut it would stand twice in
    // the line.
    const std::string prefix = "velkar: ";
    return error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error;
}

std::string Text(Reader& r, const std::string& field, const toml::node& node) {
    if (!node.is_string()) r.refuse(node, field + " must be a string");
    return node.as_string()->get();
}

// Nothing is converted: 3.0 is a float in TOML and is refused, not rounded.
int64_t Whole(Reader& r, const std::string& field, const toml::node& node) {
    if (!node.is_integer()) r.refuse(node, field + " must be a whole number");
    return node.as_integer()->get();
}

// A slash or a .toml extension makes the value a file: profiles/qvga.toml is resolved beside the
// definition and labelled qvga, while a plain qvga serves unchanged as both option and label.
// Either way the profile has to load before the device is returned.
TestDevice DeviceOf(Reader& r, const toml::node& node) {
    std::string given = Text(r, "devices", node);
    TestDevice device;
    if (given.find('/') != std::string::npos || fs::path(given).extension() == ".toml") {
        // A profile file beside the definition.
        device.option = r.path(given);
        std::error_code ec;
        if (!fs::is_regular_file(device.option, ec))
            r.refuse(node, "devices: no profile file " + device.option);
        device.label = fs::path(given).stem().string();
    } else {
        // A shipped profile, by its name: letters, digits, '-', '_' and '.'.
        if (given.empty() ||
            given.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU"
                                    "VWXYZ0123456789-_.+") != std::string::npos)
            r.refuse(node, "devices: '" + given + "' is neither a profile name nor a .toml file");
        device.option = given;
        device.label = given;
    }
    // The profile is read now, as the run will read it (no user's profiles: every run has
    // --no-config), so that a name that is not there or a file that does not read is a bad
    // definition, found before anything runs, rather than an error of each of its runs.
    LoadedDevice loaded;
    std::string error;
    if (!LoadDevice(device.option, "", &loaded, &error))
        r.refuse(node, "devices: " + WithoutProgramName(error));
    return device;
}

PictureMask MaskOf(Reader& r, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (!t)
        r.refuse(node,
                 "masks must be a list of tables such as { x = 0, y = 0, width = 8, height = 8 }");
    PictureMask mask;
    // Records the keys met, since a value cannot tell whether its key was written: x = 0 is a
    // valid entry.
    std::set<std::string> seen;
    for (const auto& [key, value] : *t) {
        std::string k(key.str());
        seen.insert(k);
        if (k == "picture") {
            mask.picture = Text(r, "masks.picture", value);
            if (!IsPlainFileName(mask.picture))
                r.refuse(value,
                         "masks.picture must be a picture's file name, not '" + mask.picture + "'");
            continue;
        }
        int* field = k == "x"        ? &mask.x
                     : k == "y"      ? &mask.y
                     : k == "width"  ? &mask.width
                     : k == "height" ? &mask.height
                                     : nullptr;
        if (!field)
            r.refuse(value,
                     "masks: unknown field '" + k + "' (expected x, y, width, height, picture)");
        int64_t v = Whole(r, "masks." + k, value);
        // An offset may be 0 but a size starts at 1, so x = 0 passes and width = 0 is refused. The
        // range is checked on the 64-bit value, before the cast to int could change it.
        int64_t least = (k == "x" || k == "y") ? 0 : 1;
        if (v < least || v > 4096)
            r.refuse(value, "masks." + k + " must be " + std::to_string(least) + " to 4096, not " +
                                std::to_string(v));
        *field = static_cast<int>(v);
    }
    for (const char* needed : {"x", "y", "width", "height"})
        if (!seen.count(needed)) r.refuse(node, std::string("masks: a mask needs ") + needed);
    return mask;
}

// A field of a definition: its name and how its value goes into the test.
struct Field {
    const char* name;
    // May run twice for one test, first for the file's key and then for the [[test]] table's, so
    // it has to replace what is there rather than add to it. It cannot count on other fields being
    // set already, as the keys come in the table's order, not in that of Fields().
    std::function<void(Reader&, const toml::node&, TestDefinition*)> apply;
};

// Built once, at the first call, and handed out by reference, so ReadOne may take begin() and
// end() from separate calls. A new key needs only an entry here: the lookup and the list of
// expected names both come from it.
const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"name",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->name = Text(r, "name", n);
             if (t->name.empty() || t->name.find_first_of(" \t\n/\\") != std::string::npos)
                 r.refuse(n,
                          "name must be a word without blanks or slashes, not '" + t->name + "'");
         }},
        {"app",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->app = Text(r, "app", n);
             if (t->app.empty()) r.refuse(n, "app must name an app or its folder");
             // A folder is beside the definition; a name is looked up when the test runs.
             if (t->app.find('/') != std::string::npos) t->app = r.path(t->app);
         }},
        {"device",
         [](Reader& r, const toml::node& n, TestDefinition* t) { t->devices = {DeviceOf(r, n)}; }},
        {"devices",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             const toml::array* list = n.as_array();
             if (!list || list->empty())
                 r.refuse(n, "devices must be a list of profile names or files");
             // Drops the devices taken from the file's own keys, so a [[test]] table's list
             // replaces the suite's.
             t->devices.clear();
             // Devices are compared by label, not by option, because the label also names the
             // expectation folder: a/qvga.toml and b/qvga.toml would share one.
             std::set<std::string> labels;
             for (const toml::node& item : *list) {
                 TestDevice d = DeviceOf(r, item);
                 if (!labels.insert(d.label).second)
                     r.refuse(item, "devices: " + d.label + " is named twice");
                 t->devices.push_back(d);
             }
         }},
        {"screen",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->screen = Text(r, "screen", n);
             r.checkOption(n, "screen", "--screen", t->screen);
         }},
        {"depth",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->depth = static_cast<int>(Whole(r, "depth", n));
             r.checkOption(n, "depth", "--depth", std::to_string(Whole(r, "depth", n)));
         }},
        {"keys",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->keys = Text(r, "keys", n);
             Script script;
             std::string error;
             if (!ParseScript(t->keys, ';', "keys", &script, &error))
                 r.refuse(n, WithoutProgramName(error));
         }},
        {"script",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->script = r.path(Text(r, "script", n));
             // Reading and parsing report into the same string, so the one test of it below covers
             // both. The test keeps only the path.
             std::string error;
             std::optional<std::string> text =
                 ReadInputFile(t->script, kMaxScriptBytes, "the script", &error);
             Script script;
             if (text) ParseScript(*text, '\n', t->script, &script, &error);
             if (!error.empty())
                 r.refuse(n,
                          "script: " + WithoutProgramName(error));
         }},
        {"frames",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             int64_t v = Whole(r, "frames", n);
             r.checkOption(n, "frames", "--frames", std::to_string(v));
             t->frames = static_cast<uint64_t>(v);
         }},
        {"expect",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             std::string given = Text(r, "expect", n);
             if (given.empty()) r.refuse(n, "expect must name a folder");
             t->expect = r.path(given);
         }},
        {"tolerance",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             int64_t v = Whole(r, "tolerance", n);
             r.checkOption(n, "tolerance", "--tolerance", std::to_string(v));
             t->tolerance = static_cast<int>(v);
         }},
        {"masks",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             const toml::array* list = n.as_array();
             if (!list)
                 r.refuse(n,
                          "masks must be a list of tables such as { x = 0, y = 0, width = 8, "
                          "height = 8 }");
             t->masks.clear();
             for (const toml::node& item : *list) t->masks.push_back(MaskOf(r, item));
         }},
        {"xfail",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->xfail = Text(r, "xfail", n);
             // An empty xfail means not set in TestDefinition, so an empty reason would quietly
             // turn the mark off. A [[test]] table can therefore change the file's xfail but not
             // cancel it.
             if (t->xfail.empty()) r.refuse(n, "xfail must say why the test fails");
         }},
        {"skip",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             t->skip = Text(r, "skip", n);
             if (t->skip.empty()) r.refuse(n, "skip must say why the test is not run");
         }},
        {"strict",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             if (!n.is_boolean()) r.refuse(n, "strict must be true or false");
             t->strict = n.as_boolean()->get();
         }},
        {"timeout",
         [](Reader& r, const toml::node& n, TestDefinition* t) {
             // A value of another type becomes -1 and falls to the range check. That check is
             // written as !(...) so that TOML's nan, which compares false with everything, is
             // refused too. 0 is refused, and 86400, one day, is taken.
             double v = n.is_integer()          ? static_cast<double>(n.as_integer()->get())
                        : n.is_floating_point() ? n.as_floating_point()->get()
                                                : -1;
             if (!(v > 0 && v <= 86400))
                 r.refuse(n, "timeout must be a number of seconds from 0 to 86400");
             t->timeoutSeconds = v;
         }},
    };
    return fields;
}

std::string FieldNames() {
    std::string names;
    for (const Field& f : Fields()) names += (names.empty() ? "" : ", ") + std::string(f.name);
    return names + " or [[test]]";
}

std::string SuiteName(const std::string& file) {
    std::string name = fs::path(file).filename().string();
    // The longer suffix is tried first: menu.test.toml gives menu, where trying .toml first would
    // leave menu.test. A name with neither suffix is kept whole.
    for (const std::string& suffix : {std::string(kDefinitionSuffix), std::string(".toml")})
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return name.substr(0, name.size() - suffix.size());
    return name;
}

// One test from the file's own keys and, in a suite, its [[test]] table's.
TestDefinition ReadOne(Reader& r, const toml::table& top, const toml::table* own,
                       const std::string& suite) {
    TestDefinition t;
    t.file = r.file;
    t.suite = suite;
    t.line = static_cast<int>((own ? own->source() : top.source()).begin.line);
    if (t.line == 0) t.line = 1;
    // The file's keys first, then the test's own over them; each checked where it is written.
    const toml::node& where = own ? static_cast<const toml::node&>(*own) : top;
    // Both passes write into the same t, so their order makes the override: with timeout = 60 in
    // the file and timeout = 5 in the [[test]] table, t ends with 5. The file's keys are applied
    // anew for each test of a suite. For a file with a single test own is null and its pass is
    // skipped.
    for (const toml::table* table : {&top, own}) {
        if (!table) continue;
        // Asked of each table alone: a [[test]] table may give device where the file gives
        // devices, and its one device then replaces the list.
        if (table->contains("device") && table->contains("devices"))
            r.refuse(*table, "device and devices: give one of them");
        for (const auto& [key, node] : *table) {
            std::string k(key.str());
            if (k == "test" && table == &top) continue;
            if (k == "test") r.refuse(node, "test: a [[test]] holds no tests of its own");
            // A name among the file's keys would go to each test that lacks its own, and the check
            // for a missing name below would not see it.
            if (own && table == &top && k == "name")
                r.refuse(node, "name: a suite's tests are named in their [[test]] tables");
            auto field = std::find_if(Fields().begin(), Fields().end(),
                                      [&](const Field& f) { return k == f.name; });
            if (field == Fields().end())
                r.refuse(node, "unknown field '" + k + "' (expected " + FieldNames() + ")");
            field->apply(r, node, &t);
        }
    }
    // A single test may go unnamed and takes its suite's name: menu.test.toml then holds the test
    // menu.
    if (t.name.empty()) {
        if (own) r.refuse(where, "name: every [[test]] needs a name");
        t.name = suite;
    }
    if (t.app.empty()) r.refuse(where, "app: the test " + t.name + " names no app");
    // Made on the merged test, so it also catches an xfail among the file's keys with a skip in
    // the [[test]] table.
    if (!t.xfail.empty() && !t.skip.empty())
        r.refuse(where, "xfail and skip: a test is either expected to fail or not run");
    // Has to come after the name is settled, since the default folder is named after the test and
    // lies beside the definition.
    if (t.expect.empty()) t.expect = r.path(t.name);
    return t;
}

}  // namespace

// Keeps the order of paths and sorts only within a folder. Duplicates are not dropped: a file
// given twice, or given and also found in a folder, is in files twice, and LoadTestDefinitions
// then refuses its repeated names.
bool FindDefinitionFiles(const std::vector<std::string>& paths, std::vector<std::string>* files,
                         std::string* error) {
    for (const std::string& path : paths) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) {
            files->push_back(path);
            continue;
        }
        if (!fs::is_directory(path, ec)) {
            *error = "velkar: no test definition or folder " + path;
            return false;
        }
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            std::string name = p.filename().string();
            if (it->is_directory(ec)) {
                // The walk gives only what lies below path, so the folder that was asked for is
                // searched even if it is hidden or a build tree. disable_recursion_pending()
                // affects the next increment, so it has to be called before the loop moves on.
                if ((name.size() > 1 && name[0] == '.') || fs::exists(p / "CMakeCache.txt", ec))
                    it.disable_recursion_pending();
                continue;
            }
            const std::string suffix = kDefinitionSuffix;
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                it->is_regular_file(ec))
                found.push_back(p.string());
        }
        std::sort(found.begin(), found.end());
        files->insert(files->end(), found.begin(), found.end());
    }
    return true;
}

// Stops at the first refusal; the tests read before it stay in tests, so a caller should drop the
// vector on false, as LoadTestDefinitions does with its own.
bool ReadTestDefinitions(const std::string& file, std::vector<TestDefinition>* tests,
                         std::string* error) {
    std::optional<std::string> text =
        ReadInputFile(file, kMaxDefinitionBytes, "the test definition", error);
    if (!text) return false;
    toml::table top;
    try {
        top = toml::parse(*text, file);
    } catch (const toml::parse_error& e) {
        *error = "velkar: " + file + " line " + std::to_string(e.source().begin.line) + ": " +
                 std::string(e.description());
        return false;
    }
    Reader reader(file);
    std::string suite = SuiteName(file);
    try {
        const toml::node* list = top.get("test");
        if (!list) {
            tests->push_back(ReadOne(reader, top, nullptr, suite));
            return true;
        }
        const toml::array* array = list->as_array();
        // The is_array_of_tables() test is what makes as_table() below non-null; given a null,
        // ReadOne would take the file for a single test.
        if (!array || array->empty() || !array->is_array_of_tables())
            reader.refuse(*list, "test: a suite's tests are [[test]] tables");
        for (const toml::node& own : *array)
            tests->push_back(ReadOne(reader, top, own.as_table(), suite));
    } catch (const Refusal& refusal) {
        *error = refusal.text;
        return false;
    }
    return true;
}

// Gathers everything in all and moves it to tests only once each file is read and the names are
// checked. On failure tests is left as it was; on success its former contents are replaced.
bool LoadTestDefinitions(const std::vector<std::string>& paths, std::vector<TestDefinition>* tests,
                         std::string* error) {
    std::vector<std::string> files;
    if (!FindDefinitionFiles(paths, &files, error)) return false;
    std::map<std::string, const TestDefinition*> names;
    std::vector<TestDefinition> all;
    for (const std::string& file : files)
        if (!ReadTestDefinitions(file, &all, error)) return false;
    // Begins only when all is complete: names holds pointers into it, which would dangle if the
    // vector grew and moved its elements.
    for (const TestDefinition& t : all) {
        auto [at, added] = names.emplace(t.name, &t);
        if (!added) {
            *error = "velkar: " + t.file + " line " + std::to_string(t.line) + ": name: " + t.name +
                     " is already the name of a test in " + at->second->file + " line " +
                     std::to_string(at->second->line);
            return false;
        }
    }
    *tests = std::move(all);
    return true;
}

}  // namespace host
