// new_project.cpp - host side: writing a new applet project from the built-in template.
#include "host/program/new_project.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "host/platform/output_file.h"
#include "host/program/applet_template.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Creates an applet project by copying the built-in template files into a folder, with
// placeholders in the text files filled in. NewProjectCommand checks the arguments and the name,
// and WriteNewProject then makes the files one by one, with the class id worked out from the name
// by ClassIdForName. The name must pass CheckProjectName first, since WriteNewProject puts it into
// the files as it is.
void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
    // The search goes on after the inserted text, so a replacement that contains what is not
    // replaced again. what must not be empty.
    for (size_t at = text->find(what); at != std::string::npos;
         at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

bool IsText(const std::string& path) { return fs::path(path).extension() != ".png"; }

// Where "Write your own applet" is for this program: beside an installed one (PREFIX/bin/velkar:
// PREFIX/share/doc/velkar), else in the source tree a build of velkar came from.
std::string GuidePath() {
    // A failed lookup moves on to the next place; the last resort is a phrase for the reader, not
    // a path that can be opened.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share/doc/velkar/write_an_applet.md";
        if (fs::is_regular_file(installed, ec)) return installed.string();
    }
#ifdef VELKAR_SOURCE_GUIDE
    if (fs::is_regular_file(VELKAR_SOURCE_GUIDE, ec)) return VELKAR_SOURCE_GUIDE;
#endif
    return "docs/write_an_applet.md in velkar's sources";
}

}  // namespace

std::string ProjectPathOf(const std::string& templatePath) {
    const std::string suffix = ".in";
    // "main.cpp.in" becomes "main.cpp"; a path that is just ".in" is kept, as nothing would be
    // left of it.
    if (templatePath.size() > suffix.size() &&
        templatePath.compare(templatePath.size() - suffix.size(), suffix.size(), suffix) == 0)
        return templatePath.substr(0, templatePath.size() - suffix.size());
    return templatePath;
}

// Returns an empty string for a good name, else a message to which the caller adds "velkar: ". The
// length is in bytes: 64 pass, 65 do not.
std::string CheckProjectName(const std::string& name) {
    if (name.empty()) return "new needs a project name";
    if (name.size() > 64) return "the name " + name + " is longer than 64 characters";
    if (!std::isalpha(static_cast<unsigned char>(name[0])))
        return "the name " + name + " must start with a letter";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "the name " + name + " may hold only letters, digits and '_'";
    return "";
}

// The same name gives the same id. The hash's upper half is folded into its lower: "a" hashes to
// 0xE40C292C, 0xE40C ^ 0x292C is 0xCD20, and the id is 0x0102CD20. With 65536 possible ids, two
// names can share one.
ClassId ClassIdForName(const std::string& name) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return 0x01020000u | ((hash ^ (hash >> 16)) & 0xFFFFu);
}

bool WriteNewProject(const std::string& name, const std::string& dir,
                     std::vector<std::string>* written, std::string* error) {
    std::error_code ec;
    // A missing folder or an empty one is accepted; a folder that cannot be listed counts as not
    // empty. error must not be null, while written may be.
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec))) {
        *error = "velkar: " + dir + " exists and is not an empty folder";
        return false;
    }
    char cls[16];
    std::snprintf(cls, sizeof cls, "0x%08X", ClassIdForName(name));
    for (const TemplateFile& file : AppletTemplateFiles()) {
        // The size is passed because a PNG's bytes can include NULs, at which a plain C string
        // would end.
        std::string text(reinterpret_cast<const char*>(file.data), file.size);
        if (IsText(file.path)) {
            ReplaceAll(&text, "@APPLET_NAME@", name);
            ReplaceAll(&text, "@APPLET_CLASS@", cls);
            ReplaceAll(&text, "@APPLET_TITLE@", name);
            ReplaceAll(&text, "@VELKAR_GUIDE@", GuidePath());
        }
        fs::path path = fs::path(dir) / ProjectPathOf(file.path);
        fs::create_directories(path.parent_path(), ec);
        std::optional<OutputFile> out = OutputFile::Open(path.string(), "", error);
        if (!out) return false;
        out->write(text);
        // A failure stops here and leaves the files already committed in place, with their paths
        // in written.
        if (!out->commit(error)) return false;
        if (written) written->push_back(path.string());
    }
    return true;
}

int NewProjectCommand(const std::vector<std::string>& argv, FILE* out, FILE* err) {
    // The name is argv[2] and the optional folder argv[3]. Wrong usage or a bad name returns 2, a
    // failed write 1.
    if (argv.size() < 3 || argv.size() > 4) {
        std::fprintf(err, "velkar: usage: velkar new NAME [DIR]\n");
        return 2;
    }
    const std::string& name = argv[2];
    std::string what = CheckProjectName(name);
    if (!what.empty()) {
        std::fprintf(err, "velkar: %s\n", what.c_str());
        return 2;
    }
    std::string dir = argv.size() == 4 ? argv[3] : name;
    std::vector<std::string> written;
    std::string error;
    if (!WriteNewProject(name, dir, &written, &error)) {
        std::fprintf(err, "%s\n", error.c_str());
        return 1;
    }
    std::fprintf(out,
                 "velkar: wrote the applet project %s in %s (%zu files); build and test it with\n"
                 "  cmake -S %s -B %s/build && cmake --build %s/build && ctest --test-dir %s/build\n",
                 name.c_str(), dir.c_str(), written.size(), dir.c_str(), dir.c_str(), dir.c_str(),
                 dir.c_str());
    return 0;
}

}  // namespace host
