// path_clashes.cpp - host side: the files a run reads and writes, compared before it starts.
#include "host/program/path_clashes.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

namespace host {

namespace fs = std::filesystem;

namespace {

// A file the run names: given outright, or a family of numbered names (prefix, digits, suffix).
struct Named {
    std::string who;   // "--gl-trace", "--out's final picture", "--keys line 2 (shot a.png)"
    std::string path;  // as given; for a family, its folder
    bool output = true;
    bool family = false;
    std::string prefix, suffix;
    // Names of one group may repeat: a script's shots of one name (and their diff images, their
    // expectations) are the same picture taken again, not two outputs over each other.
    std::string group;
};

// Where a name leads, its links followed: an output replaces a link at its name rather than
// write through it, but a name that leads to another of the run's files is taken as that file
// (the user meant the one file either way, and refusing costs nothing).
struct Resolved {
    fs::path where;                               // absolute, normal, links followed
    std::optional<std::pair<dev_t, ino_t>> file;  // when it exists
    bool shared = false;  // written in place and so not one file's: "-" or not a regular file
};

Resolved Resolve(const Named& n) {
    Resolved r;
    if (n.path == "-") {
        r.shared = true;
        return r;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(n.path, ec).lexically_normal();
    r.where = fs::weakly_canonical(absolute, ec);
    if (ec) r.where = absolute;
    if (n.family) return r;
    struct stat st;
    if (stat(n.path.c_str(), &st) == 0) {
        r.file = std::make_pair(st.st_dev, st.st_ino);
        r.shared = !S_ISREG(st.st_mode);
    }
    return r;
}

bool InFamily(const Named& family, const Resolved& familyAt, const Resolved& file) {
    if (file.where.parent_path() != familyAt.where) return false;
    std::string name = file.where.filename().string();
    if (name.size() <= family.prefix.size() + family.suffix.size()) return false;
    if (name.compare(0, family.prefix.size(), family.prefix) != 0) return false;
    if (name.compare(name.size() - family.suffix.size(), family.suffix.size(), family.suffix) != 0)
        return false;
    for (size_t i = family.prefix.size(); i < name.size() - family.suffix.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

std::string InFolder(const std::string& dir, const std::string& name) {
    return (fs::path(dir) / name).string();
}

}  // namespace

std::string FindPathClash(const RunPlan& c, const std::string& settingsFile,
                          const Script& script, bool headless) {
    const AppFolder& app = c.app;
    std::vector<Named> named;
    std::string group;  // the group of what is named next
    auto output = [&](const std::string& who, const std::string& path) {
        if (!path.empty()) named.push_back(Named{who, path, true, false, "", "", group});
    };
    auto input = [&](const std::string& who, const std::string& path) {
        if (!path.empty()) named.push_back(Named{who, path, false, false, "", "", group});
    };
    auto family = [&](const std::string& who, const std::string& dir, const std::string& prefix,
                      const std::string& suffix) {
        named.push_back(Named{who, dir, true, true, prefix, suffix, ""});
    };

    input("--script", c.scriptSource);
    input("the settings file", settingsFile);
    input("the app's module", app.modulePath);
    input("the app's manifest", InFolder(app.dir, "manifest.txt"));
    output("--log", c.logFile);
    output("--event-trace", c.eventTrace);
    output("--gl-trace", c.glTrace);
    output("--gl-trace-names", c.glTraceNames);
    output("--record", c.recordFile);
    output("--snapshot-at", c.snapshotFile);
    output("--capture", c.captureFile);
    output("--junit", c.expect.junitFile);
    // The pictures the run names itself, and what --expect makes of them.
    std::vector<std::pair<std::string, std::string>> pictures;  // who, file name
    if (headless) pictures.push_back({"--out's final picture", app.name + ".png"});
    for (const ScriptCommand& cmd : script.commands)
        if (cmd.op == ScriptCommand::Op::Shot)
            pictures.push_back(
                {cmd.source + " line " + std::to_string(cmd.line) + " (shot " + cmd.file + ")",
                 cmd.file});
    for (const auto& [who, file] : pictures) {
        group = who.rfind("--out's", 0) == 0 ? "" : "shots";
        output(who, InFolder(c.outDir, file));
        if (c.expect.dir.empty()) continue;
        if (c.expect.update) {
            output("--update-expect's " + file, InFolder(c.expect.dir, file));
        } else {
            input("--expect's " + file, InFolder(c.expect.dir, file));
            std::string stem = fs::path(file).stem().string();
            output(who + "'s diff image", InFolder(c.outDir, stem + ".diff.png"));
        }
    }
    group.clear();
    output("--out's crash report", InFolder(c.outDir, app.name + "-crash.txt"));
    if (c.shotEvery) family("--shot-every's pictures", c.outDir, app.name + "-", ".png");
    if (!c.dumpTextures.empty())
        family("--dump-textures' pictures", c.dumpTextures, app.name + "-texture-", ".png");

    if (!c.expect.dir.empty()) {
        std::error_code ec;
        fs::path expect = fs::weakly_canonical(fs::absolute(c.expect.dir, ec), ec);
        fs::path out = fs::weakly_canonical(fs::absolute(c.outDir, ec), ec);
        if (expect == out)
            return "velkar: --expect and --out name the same folder " + c.expect.dir +
                   ": every picture would be " +
                   (c.expect.update ? "copied onto itself" : "compared with itself");
    }
    std::vector<Resolved> resolved;
    for (const Named& n : named) resolved.push_back(Resolve(n));
    for (size_t j = 0; j < named.size(); ++j) {
        if (resolved[j].shared || named[j].family) continue;
        for (size_t i = 0; i < j; ++i) {
            if (resolved[i].shared || named[i].family) continue;
            if (!named[i].output && !named[j].output) continue;  // read twice: no harm
            if (!named[i].group.empty() && named[i].group == named[j].group) continue;
            if (resolved[i].where == resolved[j].where ||
                (resolved[i].file && resolved[i].file == resolved[j].file))
                return "velkar: " + named[i].who + " and " + named[j].who +
                       " name the same file " + named[j].path;
        }
        // A numbered family the run writes (periodic pictures, dumped textures).
        for (size_t i = 0; i < named.size(); ++i)
            if (named[i].family && InFamily(named[i], resolved[i], resolved[j]))
                return "velkar: " + named[j].who + " and " + named[i].who +
                       " name the same file " + named[j].path;
    }
    return "";
}

}  // namespace host
