// mesa_limits_cache.cpp - host side (graphics): Mesa's limits written as one line a limit under
// their key, and read back strictly.
#include "host/graphics/mesa_limits_cache.h"

#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "host/platform/output_file.h"

// Keeps Mesa's limits in a small text file and takes them back only if they belong to the same
// Mesa in the same environment. MesaLimitsKey describes the loaded driver files and the variables
// that matter; KeepMesaLimits writes a form line, the key and one "name value" row per limit, and
// ReadKeptMesaLimits demands the same three parts. Both walk gl_limits.def with their own
// VELKAR_GL_LIMIT, and the member's type picks the Put or Get overload, so a new value type needs
// one of each.
extern char** environ;

namespace host {

namespace {

// Compared whole on reading, so changing this text makes files of an earlier form be ignored and
// written anew.
constexpr const char* kFirstLine = "velkar Mesa GL limits 1";

// Each loaded object of Mesa's whose build decides the limits: the drivers and EGL's vendor.
int AddDriver(dl_phdr_info* info, size_t, void* data) {
    const char* name = info->dlpi_name;
    const char* base = name ? std::strrchr(name, '/') : nullptr;
    base = base ? base + 1 : name;
    // The main program is listed with an empty name and is passed over here.
    if (!base || !*base) return 0;
    if (std::strstr(base, "_dri.so") || std::strncmp(base, "libEGL_mesa", 11) == 0 ||
        std::strncmp(base, "libgallium", 10) == 0) {
        struct stat st {};
        // An object whose path cannot be examined is left out of the key.
        if (stat(name, &st) == 0) {
            char line[512];
            std::snprintf(line, sizeof line, "%s %llu:%llu %lld %lld.%09ld", name,
                          static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino),
                          static_cast<long long>(st.st_size),
                          static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
            static_cast<std::vector<std::string>*>(data)->push_back(line);
        }
    }
    // A nonzero answer would end dl_iterate_phdr's walk before the remaining objects were seen.
    return 0;
}

// Takes a whole "NAME=value" entry. The '=' in the 15 characters compared limits the exception to
// LP_NUM_THREADS itself, not longer names that begin with it.
bool ReadsMesa(const char* variable) {
    for (const char* prefix : {"MESA_", "LIBGL_", "GALLIUM_", "LP_"})
        if (std::strncmp(variable, prefix, std::strlen(prefix)) == 0)
            return std::strncmp(variable, "LP_NUM_THREADS=", 15) != 0;
    return false;
}

void Put(std::ostream& out, int v) { out << v; }
void Put(std::ostream& out, const std::array<int, 2>& v) { out << v[0] << ' ' << v[1]; }
void Put(std::ostream& out, const std::array<double, 2>& v) {
    char text[64];
    // 17 significant digits bring a double back exactly: 0.1 is written as 0.10000000000000001.
    // Two such numbers take at most 49 characters with the space, so 64 are enough.
    std::snprintf(text, sizeof text, "%.17g %.17g", v[0], v[1]);
    out << text;
}
void Put(std::ostream& out, const std::string& v) { out << v; }

// Reading the last digit must also reach the end of the text: "16384" passes, "16384x" and "16384
// " do not.
bool Get(std::istringstream& in, int* v) { return static_cast<bool>(in >> *v) && in.eof(); }
bool Get(std::istringstream& in, std::array<int, 2>* v) {
    return static_cast<bool>(in >> (*v)[0] >> (*v)[1]) && in.eof();
}
bool Get(std::istringstream& in, std::array<double, 2>* v) {
    return static_cast<bool>(in >> (*v)[0] >> (*v)[1]) && in.eof();
}
// Takes the rest of the row, spaces included, as an extension list needs; an empty value is valid
// too.
bool Get(std::istringstream& in, std::string* v) {
    std::getline(in, *v, '\0');
    return true;
}

// One line of text: what cannot be part of a line is refused, so that the file reads back.
bool OneLine(const std::string& text) { return text.find_first_of("\n\r") == std::string::npos; }

}  // namespace

std::string MesaLimitsKey() {
    std::vector<std::string> parts;
    dl_iterate_phdr(AddDriver, &parts);
    if (parts.empty()) return "";
    // Load order and environment order may differ between runs of the same set-up; sorting both
    // lists keeps the key equal.
    std::sort(parts.begin(), parts.end());
    std::vector<std::string> variables;
    for (char** e = environ; e && *e; ++e)
        if (ReadsMesa(*e)) variables.push_back(*e);
    std::sort(variables.begin(), variables.end());
    std::string key;
    for (const std::string& p : parts) key += (key.empty() ? "" : "; ") + p;
    for (const std::string& v : variables) key += "; " + v;
    return OneLine(key) ? key : "";
}

bool ReadKeptMesaLimits(const std::string& folder, const std::string& key, GlLimits* limits) {
    if (folder.empty() || key.empty()) return false;
    std::ifstream file(folder + "/" + kMesaLimitsFile);
    std::string line;
    if (!std::getline(file, line) || line != kFirstLine) return false;
    if (!std::getline(file, line) || line != "key " + key) return false;
    // Filled apart from *limits, so a file refused halfway leaves the caller's values untouched.
    GlLimits read;
    size_t rows = 0, wanted = 0;
#define VELKAR_GL_LIMIT(kind, member, name, initial, allowed, description) ++wanted;
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
    while (std::getline(file, line)) {
        // Only the first space separates: an extension list keeps its own, and an empty one still
        // has the space after its name.
        size_t space = line.find(' ');
        if (space == std::string::npos) return false;
        std::string name = line.substr(0, space);
        std::istringstream value(line.substr(space + 1));
        bool known = false, ok = false;
#define VELKAR_GL_LIMIT(kind, member, text, initial, allowed, description) \
    if (!known && name == text) {                                          \
        known = true;                                                      \
        ok = Get(value, &read.member);                                     \
    }
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
        if (!known || !ok) return false;
        ++rows;
    }
    // A file that ends early after a complete row parses without error; the row count is what
    // gives it away.
    if (rows != wanted) return false;
    *limits = read;
    return true;
}

void KeepMesaLimits(const std::string& folder, const std::string& key, const GlLimits& limits) {
    // A line break in the extensions would split their row in two, so such limits are not kept at
    // all.
    if (folder.empty() || key.empty() || !OneLine(limits.extensions)) return;
    std::ostringstream text;
    text << kFirstLine << "\nkey " << key << "\n";
#define VELKAR_GL_LIMIT(kind, member, name, initial, allowed, description) \
    text << name << ' ';                                                   \
    Put(text, limits.member);                                              \
    text << '\n';
#include "host/graphics/gl_limits.def"
#undef VELKAR_GL_LIMIT
    // Written beside its name and renamed into place (output_file.h): a reader never meets half
    // a file, and runs writing at once leave one whole file.
    std::string error;
    std::optional<OutputFile> file =
        OutputFile::Open(folder + "/" + kMesaLimitsFile, "Mesa's limits", &error);
    if (file && file->write(text.str())) file->commit(&error);
}

}  // namespace host
