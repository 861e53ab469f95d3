// plugin_loader_test.cpp - test side: velkar's plug-ins are found, loaded once and checked.
//
// The loader answers a plug-in's table only when its entry gives one of the version asked for;
// a missing file, a shared object without the entry and a table of another version are refused
// with one line naming the file, every time they are asked for.
#include <gtest/gtest.h>

#include <string>

#include "host/platform/plugin_loader.h"
#include "host/platform/text_plugin.h"
#include "host/presenters/capture_plugin.h"
#include "host/presenters/png_plugin.h"

namespace {

TEST(PluginLoader, GivesEachPluginsTableOfItsVersionTheSameEachTime) {
    std::string error;
    const auto* text = host::LoadPluginTable<host::TextPluginTable>(
        "velkar_text.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion, "text plug-in",
        &error);
    ASSERT_NE(text, nullptr) << error;
    EXPECT_EQ(text->version, host::kTextPluginVersion);
    EXPECT_EQ(text, host::LoadPluginTable<host::TextPluginTable>(
                        "velkar_text.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion,
                        "text plug-in", &error));
    const auto* png = host::LoadPluginTable<host::PngPluginTable>(
        "velkar_png.so", VELKAR_PNG_PLUGIN_ENTRY, host::kPngPluginVersion, "PNG plug-in", &error);
    ASSERT_NE(png, nullptr) << error;
    EXPECT_NE(png->writeRows, nullptr);
    const auto* capture = host::LoadPluginTable<host::CapturePluginTable>(
        "velkar_capture.so", VELKAR_CAPTURE_PLUGIN_ENTRY, host::kCapturePluginVersion,
        "capture plug-in", &error);
    ASSERT_NE(capture, nullptr) << error;
    EXPECT_NE(capture->openGif, capture->openWebp);
}

TEST(PluginLoader, RefusesWhatIsNotThisBuildsPluginWithOneLine) {
    struct Case {
        const char* file;
        const char* entry;
        int version;
        const char* said;  // in the error
    };
    const Case cases[] = {
        {"velkar_no_such_plugin.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion,
         "velkar: no test plug-in (velkar_no_such_plugin.so) beside the program"},
        // A shared object beside the test program without the entry asked for.
        {"velkar_no_entry.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion,
         "velkar_no_entry.so is not this build's test plug-in"},
        // The text plug-in's entry through the PNG plug-in's name: its own entry is missing.
        {"velkar_png.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion,
         "velkar_png.so is not this build's test plug-in"},
        // A table of another version.
        {"velkar_text.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion + 1,
         "velkar_text.so is not this build's test plug-in"},
    };
    for (const Case& c : cases)
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string error;
            EXPECT_EQ(host::LoadPlugin(c.file, c.entry, c.version, "test plug-in", &error), nullptr)
                << c.file;
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    // The right version of the same file is still given after a refusal.
    std::string error;
    EXPECT_NE(host::LoadPlugin("velkar_text.so", VELKAR_TEXT_PLUGIN_ENTRY, host::kTextPluginVersion,
                               "text plug-in", &error),
              nullptr)
        << error;
}

TEST(PluginLoader, FindsThePluginsWhereTheBuildMakesThem) {
    for (const char* name :
         {"velkar_text.so", "velkar_png.so", "velkar_capture.so", "velkar_window.so"}) {
        std::string path = host::FindPlugin(name);
        EXPECT_NE(path.find(name), std::string::npos) << name << ": " << path;
    }
    EXPECT_EQ(host::FindPlugin("velkar_no_such_plugin.so"), "");
}

}  // namespace
