// output_file_test.cpp - test side: the host's one way of writing a file: complete under its
// name or absent, links replaced rather than followed, devices and FIFOs written in place, and
// the table of temporaries a signal handler empties.
#include "host/platform/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "host_test_util.h"

namespace {

namespace fs = std::filesystem;
using host::OutputFile;
using hosttest::ReadFile;
using hosttest::TempDir;
using hosttest::WriteFile;

// Files in dir whose names start with a dot: temporaries left behind.
std::vector<std::string> Hidden(const std::string& dir) {
    // Looks at this one folder, not below it. The directory iterator leaves out "." and "..", so
    // those do not count as temporaries.
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.') hidden.push_back(entry.path().string());
    return hidden;
}

// What is at a name before the write, and what must be there after it.
struct NameCase {
    // Shown by PrintTo when a case fails.
    const char* what;
    // Sets up the name before OutputFile sees it. It receives the folder as well, so it can create
    // link targets next to the name.
    std::function<void(const TempDir& dir, const std::string& name)> before;
    std::function<void(const TempDir& dir, const std::string& name)> after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

const NameCase kNames[] = {
    {"nothing there", [](const TempDir&, const std::string&) {},
     [](const TempDir&, const std::string& name) {
         EXPECT_EQ(ReadFile(name), "new picture");
     }},
    {"a regular file: replaced, its permissions kept",
     [](const TempDir&, const std::string& name) {
         // The old content is longer than the new, so writing over it without truncating would
         // leave a tail that the comparison catches.
         WriteFile(name, "old and longer than the new one");
         chmod(name.c_str(), 0640);
     },
     [](const TempDir&, const std::string& name) {
         EXPECT_EQ(ReadFile(name), "new picture");
         struct stat st;
         ASSERT_EQ(stat(name.c_str(), &st), 0);
         // The mask drops the file type bits and leaves the permissions to compare.
         EXPECT_EQ(st.st_mode & 0777, 0640u);
     }},
    {"a link to a file elsewhere: the link replaced, its target untouched",
     [](const TempDir& dir, const std::string& name) {
         fs::create_directories(dir / "elsewhere");
         WriteFile(dir / "elsewhere/precious.txt", "precious");
         fs::create_symlink(dir / "elsewhere/precious.txt", name);
     },
     [](const TempDir& dir, const std::string& name) {
         // is_symlink examines the name itself without following it, so this tells a replaced link
         // from one that was written through.
         EXPECT_FALSE(fs::is_symlink(name));
         EXPECT_EQ(ReadFile(name), "new picture");
         EXPECT_EQ(ReadFile(dir / "elsewhere/precious.txt"), "precious");
     }},
    {"a link to a name that does not exist: replaced, nothing made at its target",
     [](const TempDir& dir, const std::string& name) {
         fs::create_symlink(dir / "nowhere.txt", name);
     },
     [](const TempDir& dir, const std::string& name) {
         EXPECT_FALSE(fs::is_symlink(name));
         EXPECT_EQ(ReadFile(name), "new picture");
         EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
     }},
    {"a relative link into a sibling folder",
     [](const TempDir& dir, const std::string& name) {
         fs::create_directories(dir / "sibling");
         WriteFile(dir / "sibling/kept.png", "kept");
         // A relative target is resolved from the folder holding the link, not from the working
         // directory.
         fs::create_symlink("sibling/kept.png", name);
     },
     [](const TempDir& dir, const std::string& name) {
         EXPECT_EQ(ReadFile(name), "new picture");
         EXPECT_EQ(ReadFile(dir / "sibling/kept.png"), "kept");
     }},
};

class OutputFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(OutputFileNames, TheNameHoldsTheWholeFileOnlyAfterCommit) {
    const NameCase& c = GetParam();
    TempDir dir;
    std::string name = dir / "shot.png";
    c.before(dir, name);
    // A link is remembered by its target text, because reading through it would show the target's
    // content and a dangling link has none to read.
    std::string before = fs::is_symlink(name) ? fs::read_symlink(name).string() : ReadFile(name);
    std::string error;
    auto file = OutputFile::Open(name, "the picture", &error);
    ASSERT_TRUE(file) << error;
    EXPECT_FALSE(file->inPlace());
    // The data goes in as two pieces, one a literal and one a std::string, and must come out
    // joined as "new picture".
    ASSERT_TRUE(file->write("new "));
    ASSERT_TRUE(file->write(std::string("picture")));
    // Until the commit, the name has what it had.
    std::string during = fs::is_symlink(name) ? fs::read_symlink(name).string() : ReadFile(name);
    EXPECT_EQ(during, before);
    EXPECT_TRUE(host::OutputInProgress(name));
    // The data written so far sits in one dot-named temporary in the same folder as the final
    // name.
    EXPECT_EQ(Hidden(dir.path()).size(), 1u);
    ASSERT_TRUE(file->commit(&error)) << error;
    EXPECT_FALSE(host::OutputInProgress(name));
    c.after(dir, name);
    EXPECT_TRUE(Hidden(dir.path()).empty()) << ::testing::PrintToString(Hidden(dir.path()));
}

TEST_P(OutputFileNames, AnAbandonedWriteLeavesTheNameAsItWas) {
    const NameCase& c = GetParam();
    TempDir dir;
    std::string name = dir / "shot.png";
    c.before(dir, name);
    bool link = fs::is_symlink(name);
    std::string before = link ? fs::read_symlink(name).string() : ReadFile(name);
    {
        std::string error;
        auto file = OutputFile::Open(name, "", &error);
        ASSERT_TRUE(file) << error;
        // Dropping the object without a commit must discard these bytes and remove the temporary.
        ASSERT_TRUE(file->write("half a pic"));
    }  // destroyed without a commit
    EXPECT_EQ(fs::is_symlink(name), link);
    EXPECT_EQ(link ? fs::read_symlink(name).string() : ReadFile(name), before);
    EXPECT_TRUE(Hidden(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Names, OutputFileNames, ::testing::ValuesIn(kNames));

// A write the file system refuses part-way (the file size limit stands in for a full disk):
// nothing under the name, no temporary, one line naming the file.
TEST(OutputFile, AWriteCutShortLeavesNothing) {
    TempDir dir;
    std::string name = dir / "capture.gif";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct sigaction ignore {}, old {};
    // By default SIGXFSZ ends the process when a write exceeds the size limit. Ignoring it makes
    // the write fail with an error instead, so this must happen before the limit is lowered.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays as it was, which lets the old value be
    // restored afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // The starting values are the failing ones, so leaving the loop early cannot pass for success.
    bool opened = false, committed = true;
    // Tries both ways of writing, write() and the stdio stream, since each has to carry its
    // failure through to commit.
    for (bool viaStream : {false, true}) {
        auto file = OutputFile::Open(name, "the capture", &error);
        opened = file.has_value();
        // Leaves by break, not by a fatal assertion, so the limit and the signal handler are
        // restored below.
        if (!file) break;
        std::string block(1000, 'x');
        // Ten blocks of 1000 bytes pass the 4096-byte limit during the fifth. The result of each
        // write is ignored, as commit must report the failure.
        for (int i = 0; i < 10; ++i) {
            if (viaStream)
                std::fwrite(block.data(), 1, block.size(), file->stream());
            else
                file->write(block);
        }
        committed = file->commit(&error);
        if (committed) break;
        // rfind with position 0 tests for a prefix. The reason after the colon is the system's
        // text and is left open.
        EXPECT_EQ(error.rfind("velkar: cannot write the capture " + name + ": ", 0), 0u) << error;
        EXPECT_FALSE(fs::exists(name));
        EXPECT_TRUE(Hidden(dir.path()).empty());
    }
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_TRUE(opened) << error;
    EXPECT_FALSE(committed);
}

// Files that are not regular are written where they are: never renamed over, never replaced.
TEST(OutputFile, DevicesFifosAndDescriptorsAreWrittenInPlace) {
    TempDir dir;
    std::string error;
    {
        auto null = OutputFile::Open("/dev/null", "the log", &error);
        ASSERT_TRUE(null) << error;
        EXPECT_TRUE(null->inPlace());
        EXPECT_TRUE(null->write("nothing"));
        EXPECT_TRUE(null->commit(&error)) << error;
        struct stat st;
        // The name must still be a character device; a rename over it would have left a regular
        // file.
        ASSERT_EQ(stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    {
        auto full = OutputFile::Open("/dev/full", "the GL trace", &error);
        ASSERT_TRUE(full) << error;
        EXPECT_TRUE(full->inPlace());
        // The short line normally stays in the stdio buffer, so the device's refusal comes to
        // light when commit flushes it.
        std::fputs("a line\n", full->stream());
        EXPECT_FALSE(full->commit(&error));
        EXPECT_EQ(error.rfind("velkar: cannot write the GL trace /dev/full: No space left", 0), 0u)
            << error;
    }
    {
        std::string fifo = dir / "fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        std::string got;
        // A FIFO needs a reader before it can be opened for writing, so the reader runs in its own
        // thread and starts before Open.
        std::thread reader([&] { got = ReadFile(fifo); });
        auto file = OutputFile::Open(fifo, "the recording", &error);
        ASSERT_TRUE(file) << error;
        EXPECT_TRUE(file->inPlace());
        EXPECT_TRUE(file->write("through the fifo"));
        EXPECT_TRUE(file->commit(&error)) << error;
        // The reader finishes at end of file, which needs the writing end closed. The output
        // object is still alive here, so commit must have closed it. Joining also makes it correct
        // to read got.
        reader.join();
        EXPECT_EQ(got, "through the fifo");
        struct stat st;
        ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_TRUE(Hidden(dir.path()).empty());
    }
    for (bool procName : {false, true}) {
        int pipe_[2];
        ASSERT_EQ(pipe(pipe_), 0);
        // Both spellings name the pipe's write end by its descriptor number, for example
        // /dev/fd/5.
        std::string name = (procName ? "/proc/self/fd/" : "/dev/fd/") + std::to_string(pipe_[1]);
        auto file = OutputFile::Open(name, "the event trace", &error);
        ASSERT_TRUE(file) << error;
        EXPECT_TRUE(file->inPlace());
        std::fputs("0 0x0000\n", file->stream());
        EXPECT_TRUE(file->commit(&error)) << error;
        close(pipe_[1]);
        char text[32] = {};
        // "0 0x0000\n" is nine bytes, small enough for the pipe to hold, so no reader thread is
        // needed. The zeroed buffer supplies the terminator for the string comparison.
        EXPECT_EQ(read(pipe_[0], text, sizeof text), 9) << name;
        EXPECT_STREQ(text, "0 0x0000\n");
        close(pipe_[0]);
    }
}

TEST(OutputFile, NamesThatCannotBeWrittenAreOneLine) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "unread").c_str(), 0644), 0);
    struct Case {
        std::string path, message;
    };
    // Each message is compared as a prefix, so the missing folder's entry can stop at "No such"
    // and leave the rest to the system's wording.
    const Case cases[] = {
        {dir / "folder", "velkar: cannot write the log " + dir / "folder" + ": a directory"},
        // Waited for a few seconds, never for ever.
        {dir / "unread", "velkar: cannot write the log " + dir / "unread" +
                             ": a FIFO nobody opened for reading within 3 s"},
        {dir / "missing/x.txt", "velkar: cannot write the log " + dir / "missing/x.txt" + ": No such"},
        {"", "velkar: cannot write the log : no file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(OutputFile::Open(c.path, "the log", &error)) << c.path;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Numbered names: the smallest free one, skipping names other outputs of this process are
// writing and names another process took after the choice.
TEST(OutputFile, NumberedNamesNeverOverwriteAndSayWhichTheyTook) {
    TempDir dir;
    fs::create_directories(dir / "out");
    WriteFile(dir / "out/app-shot-1.png", "earlier run");
    std::string error;
    auto first = OutputFile::OpenNumbered(dir / "out", "app-shot", ".png", "", &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->path(), dir / "out/app-shot-2.png");
    auto second = OutputFile::OpenNumbered(dir / "out", "app-shot", ".png", "", &error);
    ASSERT_TRUE(second) << error;
    // Number 2 is not on disk yet, but the first output has claimed it, so the second moves on to
    // 3.
    EXPECT_EQ(second->path(), dir / "out/app-shot-3.png");
    // Meanwhile another process writes app-shot-2 and app-shot-4.
    WriteFile(dir / "out/app-shot-2.png", "other process");
    WriteFile(dir / "out/app-shot-4.png", "other process");
    first->write("first");
    ASSERT_TRUE(first->commit(&error)) << error;
    // At commit, 2 is taken on disk, 3 is held by the second output and 4 is taken too, which
    // leaves 5. The path can therefore change during commit, and callers should ask for it
    // afterwards.
    EXPECT_EQ(first->path(), dir / "out/app-shot-5.png");
    second->write("second");
    ASSERT_TRUE(second->commit(&error)) << error;
    EXPECT_EQ(second->path(), dir / "out/app-shot-3.png");
    EXPECT_EQ(ReadFile(dir / "out/app-shot-1.png"), "earlier run");
    EXPECT_EQ(ReadFile(dir / "out/app-shot-2.png"), "other process");
    EXPECT_EQ(ReadFile(dir / "out/app-shot-4.png"), "other process");
    EXPECT_EQ(ReadFile(dir / "out/app-shot-5.png"), "first");
    EXPECT_EQ(ReadFile(dir / "out/app-shot-3.png"), "second");
}

// What a signal handler calls: every temporary removed and named, finished files left alone.
TEST(OutputFile, TheTemporariesOfOutputsInProgressCanBeRemovedAtOnce) {
    TempDir dir;
    std::string error;
    auto done = OutputFile::Open(dir / "done.txt", "", &error);
    ASSERT_TRUE(done) << error;
    done->write("complete");
    // Once committed, this output must be out of the table, so the removal below neither deletes
    // nor mentions it.
    ASSERT_TRUE(done->commit(&error)) << error;
    auto gif = OutputFile::Open(dir / "run.gif", "", &error);
    auto trace = OutputFile::Open(dir / "gl.txt", "", &error);
    ASSERT_TRUE(gif && trace) << error;
    gif->write("GIF89a");
    EXPECT_EQ(Hidden(dir.path()).size(), 2u);
    int messages[2];
    ASSERT_EQ(pipe(messages), 0);
    // Returns how many temporaries were removed and writes a line for each to the given
    // descriptor.
    EXPECT_EQ(host::RemoveUnfinishedOutputs(messages[1]), 2);
    // The read loop below ends only at end of file, so the write end has to be closed first or the
    // loop would block.
    close(messages[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(messages[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    close(messages[0]);
    EXPECT_NE(said.find("velkar: removed the unfinished " + dir / "run.gif" + "\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("velkar: removed the unfinished " + dir / "gl.txt" + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("done.txt"), std::string::npos) << said;
    EXPECT_TRUE(Hidden(dir.path()).empty());
    EXPECT_EQ(ReadFile(dir / "done.txt"), "complete");
    // The outputs themselves then fail rather than claim a file that is not there.
    EXPECT_FALSE(gif->commit(&error));
    EXPECT_FALSE(fs::exists(dir / "run.gif"));
    // The table is empty after the first call, so a second call finds nothing to remove, even
    // though both outputs are still in scope.
    EXPECT_EQ(host::RemoveUnfinishedOutputs(-1), 0);
}

}  // namespace
