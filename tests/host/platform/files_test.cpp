// files_test.cpp - test side: the file manager reads bare names inside the app folder only.
//
// Each kind of escaping name is refused: separators, "..", absolute paths, links that lead
// out, and things that are no regular file. A good file reads back whole, one byte at a time
// or in big reads.
#include <sys/stat.h>

#include "host/session/session_testing.h"
#include "host/platform/files.h"
#include "host_test_util.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;

class FileSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "app/sub");
        WriteFile(root_ / "app/good.dat", "hello, handset");
        WriteFile(root_ / "app/sub/inner.dat", "inner");
        WriteFile(root_ / "secret.txt", "outside");
        std::filesystem::create_symlink(root_ / "secret.txt", root_ / "app/out_link");
        std::filesystem::create_symlink("good.dat", root_ / "app/in_link");
        std::filesystem::create_symlink("sub", root_ / "app/dir_link");
        mkfifo((root_ / "app/pipe").c_str(), 0600);
        std::string big(200000, '\0');
        for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
        WriteFile(root_ / "app/big.dat", big);
        big_ = big;

        app_ = hosttest::Spine();
        app_.dir = root_ / "app";  // the spine's module with this folder as its own
        s_ = hosttest::Open(app_);
        ASSERT_TRUE(s_);
        host::SessionTesting(*s_).callAsModule([&] {
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s_).shell(), ClsFileMgr, &mgr_), StatusSuccess);
        });
    }
    void TearDown() override {
        host::SessionTesting(*s_).callAsModule([&] { Object_Release(mgr_); });
    }

    File* open(const char* name, int mode = FileModeRead) {
        File* f = nullptr;
        host::SessionTesting(*s_).callAsModule([&] { f = FileMgr_OpenFile(static_cast<FileMgr*>(mgr_), name, mode); });
        return f;
    }
    std::string readAll(File* f, uint32_t chunk) {
        std::string text;
        std::vector<char> buffer(chunk);
        for (int32_t n; (n = File_Read(f, buffer.data(), chunk)) > 0;)
            text.append(buffer.data(), n);
        return text;
    }

    TempDir root_;
    host::AppFolder app_;
    std::unique_ptr<host::Session> s_;
    void* mgr_ = nullptr;
    std::string big_;
};

TEST_F(FileSandbox, EveryEscapingNameIsRefused) {
    std::string absolute = root_ / "app/good.dat";
    const char* refused[] = {
        "../secret.txt",   // up and out
        "..",              // the parent itself
        ".",               // the folder itself
        "",                // nothing
        "sub/inner.dat",   // a separator, even inside
        "sub\\inner.dat",  // the other separator
        "./good.dat",      // a separator before a good name
        absolute.c_str(),  // absolute, even inside
        "/etc/passwd",     // absolute, outside
        "out_link",        // a link that leads outside
        "dir_link",        // a link to a folder
        "sub",             // a folder
        "pipe",            // a FIFO: opening it must not block
        "missing.dat",     // nothing there
    };
    for (const char* name : refused) {
        File* f = open(name);
        EXPECT_EQ(f, nullptr) << "'" << name << "' was opened";
        if (f) host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
    }
    EXPECT_EQ(open(nullptr), nullptr);
    EXPECT_EQ(open("good.dat", 2), nullptr);  // read is the only mode
}

TEST_F(FileSandbox, BareNamesAndLinksThatStayInsideOpen) {
    for (const char* name : {"good.dat", "in_link"}) {
        File* f = open(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(readAll(f, 1), "hello, handset");
        EXPECT_EQ(File_Read(f, nullptr, 4), 0);
        host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
    }
}

TEST_F(FileSandbox, OneByteReadsAndBigReadsGiveTheSameBytes) {
    for (uint32_t chunk : {1u, 3u, 4096u, 65536u, 150000u, 400000u}) {
        File* f = open("big.dat");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f, chunk), big_) << "chunk " << chunk;
        host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
    }
}

TEST_F(FileSandbox, MixedReadsGiveTheFileInOrder) {
    // A header, one-byte packets, reads that the buffer answers in part, large reads that give
    // the buffered bytes back to the file and go straight to it, and reads past the end.
    const std::vector<std::vector<uint32_t>> sequences = {
        {18, 1, 1, 1, 20000, 1, 1, 5000, 70000, 1, 2, 200000},
        {1, 16384, 1, 4095, 1, 65536, 3},
        {4096, 1, 4096, 65535, 1, 1, 16383, 16384, 300000},
        {70000, 1, 1, 1, 70000, 1, 100000},
    };
    for (const auto& reads : sequences) {
        File* f = open("big.dat");
        ASSERT_NE(f, nullptr);
        std::string text;
        for (uint32_t count : reads) {
            std::vector<char> buffer(count);
            int32_t n = 0;
            host::SessionTesting(*s_).callAsModule([&] { n = File_Read(f, buffer.data(), count); });
            ASSERT_GE(n, 0);
            ASSERT_LE(static_cast<uint32_t>(n), count);
            // Short only at the end of the file.
            if (static_cast<uint32_t>(n) < count) {
                EXPECT_EQ(text.size() + static_cast<size_t>(n), big_.size());
            }
            text.append(buffer.data(), static_cast<size_t>(n));
        }
        EXPECT_TRUE(text == big_.substr(0, text.size())) << "after " << reads.size() << " reads";
        EXPECT_EQ(text.size(), std::min(big_.size(), [&] {
                      size_t sum = 0;
                      for (uint32_t c : reads) sum += c;
                      return sum;
                  }()));
        host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
    }
}

TEST_F(FileSandbox, AReadWithNowhereToPutItOrOfNothingReadsNothing) {
    File* f = open("good.dat");
    ASSERT_NE(f, nullptr);
    char c = 0;
    int32_t got[4] = {-1, -1, -1, -1};
    host::SessionTesting(*s_).callAsModule([&] {
        got[0] = File_Read(f, &c, 1);       // 'h', and the buffer filled
        got[1] = File_Read(f, nullptr, 1);  // a byte is there, but nowhere to put it
        got[2] = File_Read(f, &c, 0);
        got[3] = File_Read(f, &c, 1);  // the next byte: nothing was taken
    });
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[1], 0);
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(got[3], 1);
    EXPECT_EQ(c, 'e');
    host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
}

TEST_F(FileSandbox, AFileLeftOpenIsHeldUnderItsName) {
    File* f = open("good.dat");
    ASSERT_NE(f, nullptr);
    bool listed = false;
    for (const auto& item : s_->held()) listed |= item.what == "file good.dat" && item.refs == 1;
    EXPECT_TRUE(listed);
    host::SessionTesting(*s_).callAsModule([&] { Object_Release(f); });
    for (const auto& item : s_->held()) EXPECT_NE(item.what, "file good.dat");
}

TEST_F(FileSandbox, TheMenuHostReadsThroughTheSameRules) {
    EXPECT_TRUE(host::ReadAppFile(app_.dir, "good.dat"));
    EXPECT_EQ(*host::ReadAppFile(app_.dir, "good.dat"),
              std::vector<uint8_t>(
                  {'h', 'e', 'l', 'l', 'o', ',', ' ', 'h', 'a', 'n', 'd', 's', 'e', 't'}));
    for (const char* name : {"../secret.txt", "out_link", "sub/inner.dat", "pipe", ""})
        EXPECT_FALSE(host::ReadAppFile(app_.dir, name)) << name;
}

}  // namespace
