// app_identity_test.cpp - test side: what a snapshot records of an app folder: the module's and
// every other file's size and SHA-256 (checked against the standard's own test vectors), by
// name relative to the folder, sorted, subfolders included.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/program/app_identity.h"
#include "test_files.h"

namespace {

using hosttest::TempDir;
using hosttest::WriteFile;

TEST(AppIdentity, SizesAndSha256OfTheModuleAndEveryOtherFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "faces");
    WriteFile(dir / "applet.so", "abc");
    WriteFile(dir / "faces/empty.ppm", "");
    WriteFile(dir / "million.txt", std::string(1000000, 'a'));
    host::AppFolder app;
    app.dir = dir.path();
    app.modulePath = dir / "applet.so";

    host::FileIdentity module;
    std::vector<host::FileIdentity> files;
    std::string error;
    ASSERT_TRUE(host::IdentifyApp(app, &module, &files, &error)) << error;
    EXPECT_EQ(module.name, "applet.so");
    EXPECT_EQ(module.size, 3u);
    EXPECT_EQ(module.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "faces/empty.ppm");
    EXPECT_EQ(files[0].size, 0u);
    EXPECT_EQ(files[0].sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(files[1].name, "million.txt");
    EXPECT_EQ(files[1].size, 1000000u);
    EXPECT_EQ(files[1].sha256, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
