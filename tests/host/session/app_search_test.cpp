// app_search_test.cpp - test side: where velkar looks for apps: VELKAR_APPS first, then beside
// the program (a build or an installation), then the user's XDG data folder.
#include "host/session/app_folder.h"

#include "host_test_util.h"

namespace {

using hosttest::TempDir;

// Seven folders are made on disk, and each expected list holds only some of them, so the test
// checks the order as well as what is left out.
TEST(AppSearchDirs, OrderAndOnlyFoldersThatExist) {
    TempDir dir;
    for (const char* sub : {"mine", "more", "prefix/bin", "prefix/lib/velkar/apps",
                            "prefix/share/velkar/apps", "data/velkar/apps",
                            "home/.local/share/velkar/apps"})
        std::filesystem::create_directories(dir / sub);
    host::AppSearchPlaces places;
    places.programDir = dir / "prefix/bin";
    // The list splits at colons. The empty entry between the two colons and the folder that was
    // never made both drop out, so four entries give two results, mine and then more.
    places.velkarApps = dir / "mine" + "::" + dir / "absent" + ":" + dir / "more";
    // Both user folders exist on disk, but with dataHome set only the one under it is listed; the
    // one under home stands in only when dataHome is empty.
    places.dataHome = dir / "data";
    places.home = dir / "home";
    EXPECT_EQ(host::AppSearchDirs(places),
              (std::vector<std::string>{dir / "mine", dir / "more",
                                        dir / "prefix/lib/velkar/apps",
                                        dir / "prefix/share/velkar/apps",
                                        dir / "data/velkar/apps"}));
    // Without XDG_DATA_HOME, ~/.local/share.
    places.dataHome.clear();
    places.velkarApps.clear();
    EXPECT_EQ(host::AppSearchDirs(places),
              (std::vector<std::string>{dir / "prefix/lib/velkar/apps",
                                        dir / "prefix/share/velkar/apps",
                                        dir / "home/.local/share/velkar/apps"}));
    // A build: ../apps and ../tests/apps.
    std::filesystem::create_directories(dir / "build/host");
    std::filesystem::create_directories(dir / "build/apps");
    std::filesystem::create_directories(dir / "build/tests/apps");
    // Here the program sits in build/host, so its sibling apps comes first and tests/apps second.
    // No installed folders exist beside it, so none are listed.
    EXPECT_EQ(host::AppSearchDirs({dir / "build/host", "", "", ""}),
              (std::vector<std::string>{dir / "build/apps", dir / "build/tests/apps"}));
}

// Both folders hold an app named app, and each manifest's title is the name of its parent folder,
// which shows whose copy was taken. Three manifests on disk therefore give two apps.
TEST(AppSearchDirs, TheFirstFolderOfANameHidesTheLaterOnes) {
    TempDir dir;
    for (const char* where : {"first", "second"}) {
        std::filesystem::create_directories(dir / (std::string(where) + "/app"));
        hosttest::WriteFile(dir / (std::string(where) + "/app/manifest.txt"),
                            std::string("class = 0x1\nmodule = app.so\ntitle = ") + where + "\n");
    }
    std::filesystem::create_directories(dir / "second/other");
    hosttest::WriteFile(dir / "second/other/manifest.txt", "class = 0x2\nmodule = o.so\n");
    std::vector<host::AppFolder> apps = host::ListApps({dir / "first", dir / "second"});
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].title, "first");
    // This manifest has no name line, so the name comes from the folder that holds it.
    EXPECT_EQ(apps[1].name, "other");
    std::string error;
    auto found = host::FindApp("app", {dir / "first", dir / "second"}, &error);
    ASSERT_TRUE(found) << error;
    EXPECT_EQ(found->title, "first");
}

TEST(AppSearchDirs, VelkarAppsReachesTheRunningProgram) {
    TempDir dir;
    std::filesystem::create_directories(dir / "apps");
    setenv("VELKAR_APPS", (dir / "apps").c_str(), 1);
    std::vector<std::string> dirs = host::AppSearchDirs();
    // The variable belongs to the whole process, so it is removed before the first assertion; a
    // failure that returns early can't leave it set for later tests.
    unsetenv("VELKAR_APPS");
    ASSERT_FALSE(dirs.empty());
    // Only the first entry is compared, because the rest depend on where the test program itself
    // lies.
    EXPECT_EQ(dirs[0], dir / "apps");
}

}  // namespace
