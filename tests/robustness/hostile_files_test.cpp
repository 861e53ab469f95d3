// hostile_files_test.cpp - test side: each applet on the host with one of its data files
// replaced by a hostile one, through the host's real (sandboxed) file service and Mesa.
//
// For every data file of an app folder (the textures, the faces, the menu's resource file): an
// empty file, cut short, of the wrong format, with absurd dimensions (65535 x 65535, negative and
// zero sizes in a PPM header), with a garbage header, missing, a directory of that name, a FIFO,
// a dangling symbolic link, and an unreadable file. The applet is run from a copy of its app
// folder: it must start, draw and stop, leaving nothing held and freeing nothing twice.
#include <fcntl.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "applets.h"
#include "host/session/session.h"
#include "hostile_files.h"

namespace velkar::robust {
namespace {

namespace fs = std::filesystem;

// What replaces the file: hostile bytes, or something the file system makes of the name.
enum class Stand { Bytes, Missing, Directory, Fifo, DanglingLink, Unreadable };

struct HostileCase {
    std::string applet;
    std::string file;
    std::string label;
    Stand stand = Stand::Bytes;
    std::vector<uint8_t> bytes;
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.applet << " " << c.file << " " << c.label;
}

// The byte-level replacements the host run repeats from the fault-injection set (which covers
// all of them on the fake platform): one of each sort.
const std::set<std::string> kHostLabels = {
    "empty",           "header-cut",          "half",
    "garbage-header",  "wrong-format-ppm",    "wrong-format-tga",
    "tga-65535x65535", "tga-rle-65535x65535", "tga-zero-size",
    "ppm-65535x65535", "ppm-negative-width",  "ppm-negative-height",
    "ppm-zero-size"};

std::vector<HostileCase> Cases() {
    std::vector<HostileCase> cases;
    for (const AppletCase& a : AllApplets()) {
        for (auto& [file, original] : ReadDataFiles(a.appDir)) {
            for (HostileFile& h : HostileVersions(file, original))
                if (kHostLabels.count(h.label))
                    cases.push_back({a.name, file, h.label, Stand::Bytes, std::move(h.bytes)});
            cases.push_back({a.name, file, "missing", Stand::Missing, {}});
            cases.push_back({a.name, file, "directory", Stand::Directory, {}});
            cases.push_back({a.name, file, "fifo", Stand::Fifo, {}});
            cases.push_back({a.name, file, "dangling-link", Stand::DanglingLink, {}});
            cases.push_back({a.name, file, "unreadable", Stand::Unreadable, {}});
        }
    }
    return cases;
}

std::string Identifier(const std::string& text) {
    std::string out;
    for (char c : text) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "velkar-hostile-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Root reads a file of mode 000 all the same, through its CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH. Those two leave the calling thread's effective set while this lives (the
// permitted set keeps them, so they come back): the applet's reads, which run on this thread,
// then meet the file's mode as any user's would.
class WithoutFileOverride {
  public:
    WithoutFileOverride() {
        cap_t caps = cap_get_proc();
        if (!caps) return;
        const cap_value_t dac[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
        dropped_ = cap_set_flag(caps, CAP_EFFECTIVE, 2, dac, CAP_CLEAR) == 0 &&
                   cap_set_proc(caps) == 0;
        cap_free(caps);
    }
    ~WithoutFileOverride() {
        if (!dropped_) return;
        cap_t caps = cap_get_proc();
        if (!caps) return;
        const cap_value_t dac[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
        cap_flag_value_t permitted = CAP_CLEAR;
        cap_get_flag(caps, CAP_DAC_OVERRIDE, CAP_PERMITTED, &permitted);
        if (permitted == CAP_SET && cap_set_flag(caps, CAP_EFFECTIVE, 2, dac, CAP_SET) == 0)
            cap_set_proc(caps);
        cap_free(caps);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

  private:
    bool dropped_ = false;
};

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFiles, AppletStartsDrawsAndStopsHoldingNothing) {
    const HostileCase& c = GetParam();
    const AppletCase& applet = Applet(c.applet);
    TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string dir = temp.path() + "/" + applet.name;
    fs::copy(applet.appDir, dir, fs::copy_options::recursive);
    const std::string target = dir + "/" + c.file;
    fs::remove(target);
    std::optional<WithoutFileOverride> asAnyUser;
    switch (c.stand) {
    case Stand::Bytes: {
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(c.bytes.data()),
                  static_cast<std::streamsize>(c.bytes.size()));
        ASSERT_TRUE(out.good());
        break;
    }
    case Stand::Missing:
        break;
    case Stand::Directory:
        fs::create_directory(target);
        std::ofstream(target + "/inside") << "a file inside the directory";
        break;
    case Stand::Fifo:
        // Nobody ever writes to it: a reader that opened it would wait for ever.
        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
        break;
    case Stand::DanglingLink:
        fs::create_symlink(dir + "/no-such-file", target);
        break;
    case Stand::Unreadable: {
        std::ifstream in(applet.appDir + "/" + c.file, std::ios::binary);
        std::ofstream(target, std::ios::binary) << in.rdbuf();
        fs::permissions(target, fs::perms::none);
        asAnyUser.emplace();
        int fd = open(target.c_str(), O_RDONLY);
        if (fd >= 0) close(fd);
        ASSERT_LT(fd, 0) << "a file of mode 000 is readable: the case is not made";
        break;
    }
    }

    std::string error;
    auto app = host::LoadAppFolder(dir, &error);
    ASSERT_TRUE(app) << error;
    host::RunPlan plan;
    host::RunHandles options;
    options.log = nullptr;
    options.captureLog = true;
    plan.app = *app;
    auto session = host::Session::Open(plan, options, &error);
    ASSERT_TRUE(session) << error;

    session->start();
    if (!applet.startedLine.empty()) {
        bool started = false;
        for (const std::string& line : session->logLines()) started |= line == applet.startedLine;
        EXPECT_TRUE(started) << "start-up did not complete";
    }
    if (applet.menuItem) {
        EXPECT_TRUE(session->command(applet.menuItem));
    }
    EXPECT_EQ(session->runFrames(4), 4u) << "the applet does not draw";
    session->press(KeyUp);
    session->release(KeyUp);
    session->suspend();
    session->resume();
    if (applet.menuItem) session->command(applet.menuItem);
    EXPECT_EQ(session->runFrames(2), 2u) << "the applet does not draw after a resume";
    session->stop();
    for (const host::HeldItem& item : session->held()) ADD_FAILURE() << host::Describe(item);
    EXPECT_EQ(session->badFrees(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, HostileFiles, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& test) {
                             return test.param.applet + "_" + Identifier(test.param.file) + "_" +
                                    Identifier(test.param.label);
                         });

}  // namespace
}  // namespace velkar::robust
