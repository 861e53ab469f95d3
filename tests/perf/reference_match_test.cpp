// reference_match_test.cpp - test side (perf tests): the direct references issue the GL calls
// their applets issue.
//
// Each applet runs on the fake platform with the recording GL service; its reference scene runs
// through the same recording operations. The start-up (default state, texture uploads, first
// frame) and each later frame must be the same calls with the same values: names, numbers,
// matrices, the vertices drawn, the texels uploaded and which texture each draw uses. Only what
// cannot match is left out: addresses, and texture names, which are compared by the order in
// which they were generated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/reference_assets.h"
#include "bench/reference_scenes.h"
#include "fake_platform.h"
#include "loaded_module.h"

namespace velkar::test {
const GLServiceOps& RecordingGLOps();  // recording_graphics.cpp
}

namespace {

using namespace velkar::test;
using velkar::bench::CubeScene;
using velkar::bench::SkyboxScene;
using velkar::bench::TableGL;
using velkar::bench::TextureImage;
using velkar::bench::TriangleScene;

constexpr int kWidth = 176;
constexpr int kHeight = 220;
constexpr uint16_t kTriangleItem = 11;  // the item of velkar_01's start menu

// Which argument of a call is an address (not comparable), or -1.
int PointerArgument(const std::string& name) {
    static const std::map<std::string, int> kPointers = {
        {"glVertexPointer", 3}, {"glColorPointer", 3}, {"glTexCoordPointer", 3},
        {"glDrawElements", 3},  {"glGenTextures", 1},  {"glDeleteTextures", 1},
        {"glMultMatrixx", 0},   {"glLoadMatrixx", 0},  {"glTexImage2D", 8},
        {"glGetIntegerv", 1},   {"glGetFixedv", 1},    {"glGetBooleanv", 1},
        {"glGetPointerv", 1},   {"glReadPixels", 6}};
    auto it = kPointers.find(name);
    return it == kPointers.end() ? -1 : it->second;
}

// One GL call in a form both runs can be compared by.
struct Seen {
    std::string name;
    std::vector<int64_t> args;    // addresses left out; texture names as generation order
    std::vector<int64_t> values;  // matrices, indices, texture names (as generation order)
    std::vector<Call::Vertex> vertices;
    std::vector<uint8_t> bytes;
};

// Texture names in the order glGenTextures handed them out: name -> 1, 2, ... (0 stays 0).
class TextureOrder {
  public:
    void generated(const Call& c) {
        for (int64_t name : c.values) order_.emplace(name, static_cast<int64_t>(order_.size()) + 1);
    }
    int64_t of(int64_t name) const {
        auto it = order_.find(name);
        return it == order_.end() ? (name == 0 ? 0 : -name) : it->second;
    }

  private:
    std::map<int64_t, int64_t> order_;
};

// The GL calls of journal entries [from, to), normalised.
std::vector<Seen> GlCalls(const Journal& journal, size_t from, size_t to, TextureOrder& textures) {
    std::vector<Seen> out;
    for (size_t i = from; i < to && i < journal.size(); ++i) {
        const Call& c = journal[i];
        if (!c.graphics || c.name.rfind("gl", 0) != 0) continue;
        if (c.name == "glGenTextures") textures.generated(c);
        Seen s;
        s.name = c.name;
        int pointer = PointerArgument(c.name);
        for (size_t a = 0; a < c.args.size(); ++a)
            if (static_cast<int>(a) != pointer) s.args.push_back(c.args[a]);
        s.values = c.values;
        if (c.name == "glBindTexture" && s.args.size() == 2) s.args[1] = textures.of(s.args[1]);
        if (c.name == "glGenTextures" || c.name == "glDeleteTextures")
            for (int64_t& v : s.values) v = textures.of(v);
        s.vertices = c.vertices;
        s.bytes = c.bytes;
        out.push_back(std::move(s));
    }
    return out;
}

// Matrices may differ in their last bits: the reference works its camera out in floating point.
bool CloseMatrices(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::llabs(a[i] - b[i]) > 64) return false;
    return true;
}

void ExpectSameCalls(const std::vector<Seen>& applet, const std::vector<Seen>& reference,
                     const std::string& what) {
    ASSERT_EQ(applet.size(), reference.size()) << what << ": number of GL calls";
    for (size_t i = 0; i < applet.size(); ++i) {
        const Seen& a = applet[i];
        const Seen& r = reference[i];
        SCOPED_TRACE(what + ", call " + std::to_string(i) + " " + a.name);
        ASSERT_EQ(a.name, r.name);
        EXPECT_EQ(a.args, r.args);
        if (a.name == "glMultMatrixx" || a.name == "glLoadMatrixx")
            EXPECT_TRUE(CloseMatrices(a.values, r.values));
        else
            EXPECT_EQ(a.values, r.values);
        ASSERT_EQ(a.vertices.size(), r.vertices.size());
        for (size_t v = 0; v < a.vertices.size(); ++v) {
            EXPECT_EQ(a.vertices[v].position, r.vertices[v].position) << "vertex " << v;
            EXPECT_EQ(a.vertices[v].color, r.vertices[v].color) << "vertex " << v;
            EXPECT_EQ(a.vertices[v].texCoord, r.vertices[v].texCoord) << "vertex " << v;
        }
        EXPECT_TRUE(a.bytes == r.bytes)
            << "texels differ (" << a.bytes.size() << " and " << r.bytes.size() << " bytes)";
    }
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The applet's start-up and frames, then the reference's, on one fake platform.
template <typename Scene>
void CompareWithApplet(const char* modulePath, ClassId cls, const std::string& appDir,
                       const std::vector<std::string>& files,
                       const std::vector<TextureImage>* images, Scene& scene) {
    constexpr int kFrames = 4;
    FakePlatform platform;
    platform.setScreen(kWidth, kHeight);
    for (const std::string& f : files) platform.addFile(f, ReadFile(appDir + "/" + f));
    Journal& journal = platform.journal();

    std::vector<std::vector<Seen>> appletRun;  // [0]: start-up with the first frame
    TextureOrder appletTextures;
    {
        LoadedModule module(platform, modulePath);
        ASSERT_TRUE(module.loaded()) << module.error();
        AppletBase* applet = module.create(cls);
        ASSERT_NE(applet, nullptr);
        module.event(applet, EvtAppStart);
        if (journal.count("eglSwapBuffers") == 0) module.event(applet, EvtCommand, kTriangleItem);
        for (int i = 1; i < kFrames; ++i) ASSERT_TRUE(platform.fireNextTimer());
        // Frames end at their swap; the start-up begins once the context is current.
        size_t from = journal.find("eglMakeCurrent");
        ASSERT_NE(from, Journal::npos);
        for (int i = 0; i < kFrames; ++i) {
            size_t swap = journal.find("eglSwapBuffers", from);
            ASSERT_NE(swap, Journal::npos) << "frame " << i;
            appletRun.push_back(GlCalls(journal, from, swap, appletTextures));
            from = swap + 1;
        }
        module.release(applet);
    }

    journal.clear();
    TableGL gl{&velkar::test::RecordingGLOps()};
    TextureOrder referenceTextures;
    std::vector<std::vector<Seen>> referenceRun;
    if constexpr (std::is_same_v<Scene, TriangleScene>)
        scene.start(gl, kWidth, kHeight);
    else
        scene.start(gl, kWidth, kHeight, *images);
    scene.frame(gl);
    referenceRun.push_back(GlCalls(journal, 0, journal.size(), referenceTextures));
    for (int i = 1; i < kFrames; ++i) {
        size_t from = journal.size();
        scene.frame(gl);
        referenceRun.push_back(GlCalls(journal, from, journal.size(), referenceTextures));
    }
    scene.stop(gl);

    ExpectSameCalls(appletRun[0], referenceRun[0], "start-up and first frame");
    for (int i = 1; i < kFrames; ++i)
        ExpectSameCalls(appletRun[static_cast<size_t>(i)], referenceRun[static_cast<size_t>(i)],
                        "frame " + std::to_string(i + 1));
}

TEST(ReferenceMatchesApplet, Triangle) {
    TriangleScene scene;
    CompareWithApplet(VELKAR_01_PATH, 0x0101D5E6, VELKAR_01_APP_DIR, {"velkar_01.bar"}, nullptr,
                      scene);
}

TEST(ReferenceMatchesApplet, Cube) {
    std::vector<TextureImage> images;
    std::string error;
    ASSERT_TRUE(velkar::bench::LoadCubeImages(VELKAR_02_APP_DIR, &images, &error)) << error;
    CubeScene scene;
    CompareWithApplet(
        VELKAR_02_PATH, 0x0101E37B, VELKAR_02_APP_DIR,
        {"velkar_02_t0.tga", "velkar_02_t1.tga", "velkar_02_t2.tga", "velkar_02_t3.tga"}, &images,
        scene);
}

TEST(ReferenceMatchesApplet, Skybox) {
    std::vector<TextureImage> images;
    std::string error;
    ASSERT_TRUE(velkar::bench::LoadSkyboxImages(VELKAR_03_APP_DIR, &images, &error)) << error;
    SkyboxScene scene;
    CompareWithApplet(VELKAR_03_PATH, 0x0101E43A, VELKAR_03_APP_DIR,
                      {"skybox_top.ppm", "skybox_bottom.ppm", "skybox_left.ppm", "skybox_right.ppm",
                       "skybox_front.ppm", "skybox_back.ppm"},
                      &images, scene);
}

}  // namespace
