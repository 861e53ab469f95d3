// cube_applet_test.cpp - test side: velkar_02 driven as a built module on the fake platform.
//
// The applet gets the four texture files built into its app folder, and every platform, GL and
// EGL call it makes lands in one journal: the tests check the start log, the texture upload,
// the calls of one frame, the angles, the keys, suspend and resume, and the teardown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "module_test.h"
#include "tga_bytes.h"

namespace velkar::test {
namespace {

// The tests drive the applet by hand: they create it, post events and fire the next timer, and
// nothing moves between those steps. They then read the journal from an index taken just before
// the step of interest, since it keeps growing through a test. The fixture turns those entries
// into text lines, angles and texture names, which are compared with the sequences that StartLog
// and DrawFrame build. An index taken too late misses calls, and one taken too early mixes in
// those of creation or of an earlier frame.
constexpr ClassId kCubeClass = 0x0101E37B;
// One degree in 16.16 fixed point, and equally 1.0 for axes, coordinates and colours: 2 * kDeg is
// 131072, which serves both as an axis component and as the cube's half size.
constexpr int64_t kDeg = 0x10000;

// Four files feed seven images: the first is read once and each of the others twice, so removing
// or replacing one file can affect two textures.
const char* const kTextureFiles[] = {"velkar_02_t0.tga", "velkar_02_t1.tga", "velkar_02_t2.tga",
                                     "velkar_02_t3.tga"};

// What the log shows from the start event to the end of start-up.
std::vector<std::string> StartLog(int eventCode) {
    std::vector<std::string> log = {std::to_string(eventCode) + " event posted"};
    // A resume differs from a start only by this extra line; the rest of the sequence is expected
    // again in full, because a resume runs the whole start-up.
    if (eventCode == EvtAppResume) log.push_back("resume called");
    // The trailing spaces belong to the expected text. The tests compare whole vectors of strings,
    // so a trimmed space, a missing line or an additional one fails them.
    for (const char* line : {"_X_INIT ROUTINE STARTED", "_X_cube __CONSTRUCTOR_MEMCPY___ ",
                             "_X_INIT init CUBE", "_X_LOADTEXTURE __BEGIN"})
        log.push_back(line);
    for (int i = 0; i < 7; ++i) log.push_back("_X_LOADTEXTURE __NEW_TGA=" + std::to_string(i));
    log.push_back("_X_LOADTEXTURE __ALL created ");
    for (int i = 0; i < 7; ++i) log.push_back("_X_LOADTEXTURE __" + std::to_string(i) + " loaded ");
    // The COMPLETE line is listed twice because the log is expected to show it twice; dropping one
    // as a duplicate breaks the start and resume tests.
    for (const char* line : {"_X_LOADTEXTURE __COMPLETE___ ", "_X_LOADTEXTURE __COMPLETE___ ",
                             "_X_INIT loaded textures", "_X_INIT __COMPLETED___"})
        log.push_back(line);
    return log;
}

// A call as one line, pointers shown as '*': "glRotatex(65536,0,131072,0)".
std::string Line(const Call& c) {
    std::ostringstream out;
    out << c.name << "(";
    // In these calls the last argument is an address, which can differ from run to run, so it is
    // masked to keep lines comparable. glTexImage2D is not in the list: the upload test cuts off
    // its last argument itself.
    const bool pointerLast = c.name == "glTexCoordPointer" || c.name == "glColorPointer" ||
                             c.name == "glVertexPointer" || c.name == "glDrawElements" ||
                             c.name == "glGenTextures" || c.name == "glDeleteTextures";
    for (size_t i = 0; i < c.args.size(); ++i) {
        if (i) out << ",";
        // Only the final argument is masked: glDrawElements with the arguments 6, 4, 5121 and an
        // address becomes "glDrawElements(6,4,5121,*)".
        if (pointerLast && i + 1 == c.args.size()) {
            out << "*";
        } else {
            out << c.args[i];
        }
    }
    out << ")";
    return out.str();
}

// The fixture shared by all the tests here. Its helpers only read the journal, except Tick, which
// makes the applet run one frame.
class CubeAppletTest : public ModuleTest {
  protected:
    CubeAppletTest() : ModuleTest(VELKAR_02_PATH, kCubeClass) {}

    // The files are in place before a test body creates the applet, so a test can still remove or
    // replace one of them before it posts the start event.
    void SetUp() override {
        ModuleTest::SetUp();
        for (const char* name : kTextureFiles) {
            Bytes file = ReadFileBytes(std::string(VELKAR_02_APP_DIR) + "/" + name);
            // A fatal failure in SetUp keeps the test body from running, so a wrong app folder is
            // reported here by file name instead of as puzzling texture mismatches. The check has
            // to come before the move, which gives the bytes away.
            ASSERT_FALSE(file.empty()) << "no " << name << " in the app folder";
            platform_.addFile(name, std::move(file));
        }
    }

    // GL calls (as lines) from journal index `from` up to the next eglSwapBuffers.
    std::vector<std::string> FrameCalls(size_t from) {
        std::vector<std::string> out;
        for (size_t i = from; i < journal().size(); ++i) {
            const Call& c = journal()[i];
            // Stopping at the swap keeps the calls of later frames out. If no swap follows, the
            // list runs to the end of the journal.
            if (c.name == "eglSwapBuffers") break;
            // Finding "gl" at position 0 is a prefix test: it passes glClear but not
            // eglMakeCurrent or the Shell calls.
            if (c.name.rfind("gl", 0) == 0) out.push_back(Line(c));
        }
        return out;
    }
    // The two rotation angles of the frame starting at `from`: y first, then diagonal.
    std::pair<int64_t, int64_t> Angles(size_t from) {
        auto rotations = journal().named("glRotatex", from);
        EXPECT_GE(rotations.size(), 2u);
        // ASSERT macros cannot be used in a function that returns a value, so the count is
        // reported by EXPECT and this guard prevents indexing past the end. The zero angles are
        // only a filler after a failure already recorded.
        if (rotations.size() < 2) return {0, 0};
        // The angle is compared with itself, so this line checks the axis alone, (0, 2, 0); the
        // angle goes back to the caller. Only the first two rotations after the index are looked
        // at, so later frames do no harm.
        EXPECT_EQ(rotations[0].args, (std::vector<int64_t>{rotations[0].args[0], 0, 2 * kDeg, 0}));
        EXPECT_EQ(rotations[1].args,
                  (std::vector<int64_t>{rotations[1].args[0], 3 * kDeg, kDeg, kDeg}));
        return {rotations[0].args[0], rotations[1].args[0]};
    }
    // Fire the next frame tick; answers the journal index where it starts.
    size_t Tick() {
        // The index is taken before the timer fires, so it points at the first entry the frame
        // produces.
        size_t mark = journal().size();
        // This also checks that a timer was pending: a frame that failed to arm the next one shows
        // up here.
        EXPECT_TRUE(platform_.fireNextTimer());
        return mark;
    }
    std::vector<int64_t> GeneratedNames(size_t from = 0) {
        auto gens = journal().named("glGenTextures", from);
        // The last generation wins, so after a resume the names are those of the new textures. The
        // list is empty when nothing was generated.
        return gens.empty() ? std::vector<int64_t>() : gens.back().values;
    }
    // Pixel buffers of the TGA images still allocated.
    size_t PixelBlocks() const {
        size_t n = 0;
        // Held blocks are identified by text that begins with the source file of the allocation.
        // The comparison gives 0 or 1, so the sum is the number of matching blocks.
        for (const std::string& b : platform_.heldBlocks()) n += b.rfind("tga_image.cpp:", 0) == 0;
        return n;
    }
    // Index of the first GL call of the frame drawn right after the texture upload from `from`.
    size_t FirstFrameAfterUpload(size_t from) {
        // Starts at the first upload and walks on to the last one. With no upload the index is
        // npos, the loop ends at once and npos is handed back.
        size_t last = journal().find("glTexImage2D", from);
        for (size_t i = last; i != Journal::npos; i = journal().find("glTexImage2D", i + 1))
            last = i;
        // A frame opens with glEnable, so the first one after the last upload marks its start. A
        // glEnable added to the texture loading after that upload would be taken for the frame.
        return last == Journal::npos ? last : journal().find("glEnable", last);
    }
    std::vector<std::string> DrawFrame(int mode, const std::vector<int64_t>& names, int64_t y,
                                       int64_t diag);
};

// The calls of one frame in texture mode 1, 0 or -1, at the given angles.
std::vector<std::string> CubeAppletTest::DrawFrame(int mode, const std::vector<int64_t>& names,
                                                   int64_t y, int64_t diag) {
    // GL constants appear as decimal numbers because Line prints the journal's integers. The
    // translation of -983040 is -15.0 in 16.16 (15 x 65536).
    std::vector<std::string> f = {"glEnable(2929)",           "glEnable(2884)", "glCullFace(1029)",
                                  "glClear(16640)",           "glPushMatrix()", "glLoadIdentity()",
                                  "glTranslatex(0,0,-983040)"};
    // The order of the two rotations matters, both for the picture and for Angles, which takes the
    // first as y and the second as the diagonal. Their axes are (0, 2, 0) and (3, 1, 1) in 16.16.
    f.push_back("glRotatex(" + std::to_string(y) + ",0,131072,0)");
    f.push_back("glRotatex(" + std::to_string(diag) + ",196608,65536,65536)");
    f.push_back("glEnableClientState(32884)");
    f.push_back("glEnableClientState(32886)");
    // Mode -1 draws with vertex colours alone, so neither texturing nor the texture coordinate
    // array is switched on.
    if (mode != -1) {
        f.push_back("glEnable(3553)");
        f.push_back("glEnableClientState(32888)");
        f.push_back("glTexCoordPointer(2,5122,0,*)");
    }
    f.push_back("glColorPointer(4,5132,0,*)");
    f.push_back("glVertexPointer(3,5132,0,*)");
    for (int face = 0; face < 6; ++face) {
        if (mode == -1) {
            f.push_back("glShadeModel(7425)");
        } else {
            // Mode 0 puts image 0 on all six faces; mode 1 gives face f image f + 1, so face 0
            // shows image 1 and face 5 shows image 6. The bounds-checked at() throws if fewer
            // names were generated, instead of reading past the end.
            const size_t k = mode == 0 ? 0 : static_cast<size_t>(face + mode);
            f.push_back("glBindTexture(3553," + std::to_string(names.at(k)) + ")");
        }
        f.push_back("glDrawElements(6,4,5121,*)");
    }
    // The tail is the same in all modes: texturing and its array are switched off even in mode -1,
    // where they were not switched on.
    for (const char* tail : {"glDisableClientState(32884)", "glDisableClientState(32886)",
                             "glDisableClientState(32888)", "glDisable(3553)", "glPopMatrix()"})
        f.push_back(tail);
    return f;
}

// --- creation and start ---------------------------------------------------------------------

TEST_F(CubeAppletTest, ClassCreationLogsItsWay) {
    applet_ = module_->create(kCubeClass);
    ASSERT_NE(applet_, nullptr);
    EXPECT_EQ(
        journal().log(),
        (std::vector<std::string>{"[AEEClsCreateInstance] ", "[AEEClsCreateInstance] class id okay",
                                  "[AEEClsCreateInstance] AEEApplet_New success"}));
}

// A wrong class is turned away before the "class id okay" line, and the allocation count must
// stand still across the call.
TEST_F(CubeAppletTest, AnotherClassIsRefusedWithoutAllocating) {
    int status = 0;
    size_t allocations = platform_.allocationCount();
    EXPECT_EQ(module_->create(0x0101D5E6, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(platform_.allocationCount(), allocations);
    EXPECT_EQ(journal().log(),
              (std::vector<std::string>{"[AEEClsCreateInstance] ", "[AEEClsCreateInstance] fail"}));
}

// The caller sees the same as for a wrong class, null and status 1; only the log tells the two
// cases apart. The failure has to be arranged before create.
TEST_F(CubeAppletTest, FailedRecordAllocationLogsTheFailure) {
    platform_.failAllocation(1);
    int status = 0;
    EXPECT_EQ(module_->create(kCubeClass, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(journal().log(),
              (std::vector<std::string>{
                  "[AEEClsCreateInstance] ", "[AEEClsCreateInstance] class id okay",
                  "[AEEClsCreateInstance] AEEApplet_New fail", "[AEEClsCreateInstance] fail"}));
}

TEST_F(CubeAppletTest, StartLogsExactlyTheStartSequence) {
    applet_ = module_->create(kCubeClass);
    // Taken after creation, so the creation lines stay out of the comparison.
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppStart));
    EXPECT_EQ(journal().log(mark), StartLog(EvtAppStart));
}

TEST_F(CubeAppletTest, StartReadsFourFilesIntoSevenImages) {
    ASSERT_TRUE(start());
    // The list keeps the order of opening and its repeats: a file used by two images is opened and
    // read once for each, not shared.
    std::vector<std::string> opened;
    for (const Call& c : journal().named("FileMgr_OpenFile")) opened.push_back(c.strings[0]);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"velkar_02_t0.tga", "velkar_02_t1.tga", "velkar_02_t1.tga",
                                        "velkar_02_t2.tga", "velkar_02_t2.tga", "velkar_02_t3.tga",
                                        "velkar_02_t3.tga"}));
    // Each image makes and gives back its own file manager.
    EXPECT_EQ(platform_.liveObjects("File"), 0u);
    EXPECT_EQ(platform_.liveObjects("FileMgr"), 1u);  // the render target's own
}

TEST_F(CubeAppletTest, LoadTexturesUploadsSevenTexturesInOrder) {
    ASSERT_TRUE(start());
    // A single call must generate all seven names. The comparison below starts right after it, so
    // the binding order is checked against those names.
    const size_t gen = journal().find("glGenTextures");
    ASSERT_NE(gen, Journal::npos);
    const std::vector<int64_t> names = GeneratedNames();
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(journal()[gen].args[0], 7);

    // Image i: 128 x 128, RGB from the two 24-bit files, RGBA from the two 32-bit ones.
    const int64_t formats[7] = {GL_RGB, GL_RGB, GL_RGB, GL_RGBA, GL_RGBA, GL_RGBA, GL_RGBA};
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) {
        const std::string f = std::to_string(formats[i]);
        expected.push_back("glBindTexture(3553," + std::to_string(names[i]) + ")");
        expected.push_back("glTexParameterx(3553,10241,9729)");
        expected.push_back("glTexParameterx(3553,10240,9729)");
        expected.push_back("glTexParameterx(3553,10242,33071)");
        expected.push_back("glTexParameterx(3553,10243,33071)");
        expected.push_back("glTexEnvx(8960,8704,7681)");
        expected.push_back("glPixelStorei(3317,1)");
        // The line ends at the comma before the pixel address, which cannot be predicted; the
        // actual line is cut at the same place below.
        expected.push_back("glTexImage2D(3553,0," + f + ",128,128,0," + f + ",5121,");
    }
    std::vector<std::string> actual;
    // Collecting stops at 56 lines, eight for each of seven images, because the first frame's GL
    // calls follow in the same journal.
    for (size_t i = gen + 1; i < journal().size() && actual.size() < expected.size(); ++i) {
        const Call& c = journal()[i];
        // Calls that are not graphics calls may fall between the GL ones and are skipped, so only
        // the order among the GL calls counts.
        if (!c.graphics) continue;
        std::string line = Line(c);
        if (c.name == "glTexImage2D") line = line.substr(0, line.rfind(',') + 1);
        actual.push_back(line);
    }
    EXPECT_EQ(actual, expected);

    // The two images of one file are separate textures with the same pixels.
    auto uploads = journal().named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 7u);
    EXPECT_EQ(uploads[0].bytes.size(), 128u * 128u * 3u);
    // The pairs are images 1 and 2, 3 and 4, 5 and 6. Argument 8 is the pixel pointer, so equal
    // bytes at different addresses show that each image has a buffer of its own.
    for (int pair : {1, 3, 5}) {
        EXPECT_EQ(uploads[pair].bytes, uploads[pair + 1].bytes);
        EXPECT_NE(uploads[pair].args[8], uploads[pair + 1].args[8]);  // two buffers
    }
    // Without this, the pair checks would also pass if every image held the same picture.
    EXPECT_NE(uploads[1].bytes, uploads[3].bytes);
}

TEST_F(CubeAppletTest, UploadedPixelsAreTheFilesInRgbOrder) {
    ASSERT_TRUE(start());
    auto uploads = journal().named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 7u);
    // velkar_02_t1.tga is uncompressed 24-bit: the upload is the file's B, G, R turned around.
    const Bytes file = ReadFileBytes(std::string(VELKAR_02_APP_DIR) + "/velkar_02_t1.tga");
    // An 18-byte header and 49152 pixel bytes make 49170: pixels start directly at offset 18 and
    // nothing follows them. The size is a fatal check because the loop below indexes the file by
    // it.
    ASSERT_EQ(file.size(), 18u + 128u * 128u * 3u);
    // Byte 2 of a TGA header is the image type, and 2 means uncompressed true colour. With a
    // compressed file the byte-for-byte comparison below would make no sense.
    ASSERT_EQ(file[2], 2);
    const Bytes& pixels = uploads[1].bytes;
    ASSERT_EQ(pixels.size(), 128u * 128u * 3u);
    // For the first pixel, file bytes 20, 19 and 18 must arrive as bytes 0, 1 and 2. Both sides
    // advance together, so the rows must also keep the file's order. The fatal checks stop at the
    // first wrong byte instead of reporting thousands.
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_EQ(pixels[i], file[18 + i + 2]);
        ASSERT_EQ(pixels[i + 1], file[18 + i + 1]);
        ASSERT_EQ(pixels[i + 2], file[18 + i]);
    }
}

// --- frames ---------------------------------------------------------------------------------

TEST_F(CubeAppletTest, FirstFrameIsUnrotatedInTextureModeOne) {
    // Creation and the start event are done separately here so that the index falls between them.
    applet_ = module_->create(kCubeClass);
    size_t mark = journal().size();
    ASSERT_TRUE(event(EvtAppStart));
    const size_t frame = FirstFrameAfterUpload(mark);
    ASSERT_NE(frame, Journal::npos);
    EXPECT_EQ(FrameCalls(frame), DrawFrame(1, GeneratedNames(), 0, 0));
    // Swapped, then armed for 10 ms.
    const size_t swap = journal().find("eglSwapBuffers", frame);
    ASSERT_NE(swap, Journal::npos);
    EXPECT_NE(journal().find("Shell_SetTimer", swap), Journal::npos);
    EXPECT_EQ(platform_.nextTimerDelay(), 10);
}

// Start-up has already drawn the frame at 0 degrees, so the first tick shows 1 and the second 2:
// the spin goes on by one degree after each frame.
TEST_F(CubeAppletTest, SecondFrameIsAtOneDegreeAboutBothAxes) {
    ASSERT_TRUE(start());
    size_t frame = Tick();
    EXPECT_EQ(FrameCalls(frame), DrawFrame(1, GeneratedNames(), kDeg, kDeg));
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(2 * kDeg, 2 * kDeg));
    EXPECT_EQ(platform_.nextTimerDelay(), 10);
}

TEST_F(CubeAppletTest, EachTextureModeDrawsItsCalls) {
    ASSERT_TRUE(start());
    const std::vector<int64_t> names = GeneratedNames();
    struct ModeCase {
        uint16_t key;
        int mode;
    };
    // The mode keys leave the spin running, so the three frames are drawn at 1, 2 and 3 degrees.
    int64_t angle = kDeg;
    // Mode 1 comes last because it is also the starting mode: its key proves something only after
    // another mode has been set.
    for (ModeCase c : {ModeCase{0xE022, 0}, ModeCase{0xE024, -1}, ModeCase{0xE023, 1}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_TRUE(event(EvtKey, c.key));
        size_t frame = Tick();
        EXPECT_EQ(FrameCalls(frame), DrawFrame(c.mode, names, angle, angle));
        angle += kDeg;
    }
}

TEST_F(CubeAppletTest, VertexColoursModeDrawsNoTexture) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtKey, 0xE024));
    size_t frame = Tick();
    EXPECT_EQ(journal().count("glBindTexture", frame), 0u);
    auto draws = journal().named("glDrawElements", frame);
    ASSERT_EQ(draws.size(), 6u);
    // An empty texCoord means the draw carried no texture coordinates, which goes further than the
    // missing binds alone.
    for (const Call& d : draws)
        for (const Call::Vertex& v : d.vertices) EXPECT_TRUE(v.texCoord.empty());
}

// The model as drawn: 24 vertices in six fans of four, every face on its plane, wound
// counter-clockwise seen from outside, and the texture mapped the same way on every face.
TEST_F(CubeAppletTest, ModelIsTheSixFacesOfTheCube) {
    ASSERT_TRUE(start());
    auto draws = journal().named("glDrawElements");
    ASSERT_EQ(draws.size(), 6u);
    // Outward normal of face f: 0 bottom, 1 top, 2 left, 3 right, 4 front, 5 back.
    const int normals[6][3] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    // Half the cube's edge, 2.0 in 16.16: each coordinate of a corner is 131072 or -131072.
    const int64_t two = 2 * kDeg;
    const std::vector<int64_t> mapping[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Keyed by position, so a corner that returns in another face is checked against the colour it
    // had the first time.
    std::map<std::vector<int64_t>, std::vector<int64_t>> cornerColour;
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(testing::Message() << "face " << f);
        const Call& d = draws[static_cast<size_t>(f)];
        // Face f owns four consecutive vertices: face 2 draws indices 8, 9, 10 and 11. The order
        // decides the winding and the texture mapping checked below.
        EXPECT_EQ(d.values, (std::vector<int64_t>{4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3}));
        ASSERT_EQ(d.vertices.size(), 4u);
        for (int v = 0; v < 4; ++v) {
            const Call::Vertex& vx = d.vertices[static_cast<size_t>(v)];
            ASSERT_EQ(vx.position.size(), 3u);
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(std::abs(vx.position[axis]), two);
                // Only the axis of the normal has a fixed sign; along the other two a corner may
                // lie on either side.
                if (normals[f][axis]) {
                    EXPECT_EQ(vx.position[axis], normals[f][axis] * two);
                }
            }
            EXPECT_EQ(vx.texCoord, mapping[v]);
            // Every corner has one colour, whichever face it is drawn in.
            auto [at, fresh] = cornerColour.emplace(vx.position, vx.color);
            // emplace leaves an existing entry untouched and answers false, so a repeated corner
            // is compared and never overwrites the first colour.
            if (!fresh) {
                EXPECT_EQ(at->second, vx.color);
            }
        }
        // (v1 - v0) x (v2 - v0) points outward.
        const auto& p0 = d.vertices[0].position;
        const auto& p1 = d.vertices[1].position;
        const auto& p2 = d.vertices[2].position;
        // The edges reach 4.0, or 262144, and their products 2 to the power of 36, which a double
        // holds exactly, so the sign tested below is not subject to rounding.
        const double a[3] = {double(p1[0] - p0[0]), double(p1[1] - p0[1]), double(p1[2] - p0[2])};
        const double b[3] = {double(p2[0] - p0[0]), double(p2[1] - p0[1]), double(p2[2] - p0[2])};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                             a[0] * b[1] - a[1] * b[0]};
        // The dot product with the outward normal is positive only if the fan is wound
        // counter-clockwise seen from outside. The frame sets glCullFace, so the winding decides
        // whether a face is seen at all.
        EXPECT_GT(n[0] * normals[f][0] + n[1] * normals[f][1] + n[2] * normals[f][2], 0);
    }
    // The 24 vertices must fall on eight distinct corners, each shared by three faces.
    EXPECT_EQ(cornerColour.size(), 8u);
    // Colours as the model has them, the alphas 33.0 and 67.0 whole numbers.
    const std::map<std::vector<int64_t>, std::vector<int64_t>> expected = {
        {{-two, -two, two}, {0, 0, kDeg, 33 * kDeg}},
        {{-two, -two, -two}, {0, 0, 0, 0}},
        {{two, -two, -two}, {kDeg, 0, 0, 33 * kDeg}},
        {{two, -two, two}, {kDeg, 0, kDeg, 67 * kDeg}},
        {{-two, two, two}, {0, kDeg, kDeg, 67 * kDeg}},
        {{two, two, two}, {kDeg, kDeg, kDeg, kDeg}},
        {{two, two, -two}, {kDeg, kDeg, 0, 67 * kDeg}},
        {{-two, two, -two}, {kDeg, kDeg, 0, 67 * kDeg}},
    };
    EXPECT_EQ(cornerColour, expected);
}

// --- keys -----------------------------------------------------------------------------------

TEST_F(CubeAppletTest, OnePressTurnsSixDegreesThroughThePressAlone) {
    ASSERT_TRUE(start());  // first frame drawn at spin 0; the next would be at 1
    size_t mark = journal().size();
    // One press event acts twice, as the press itself and as the key event handed on after it; the
    // log shows both. At 3 degrees each, that makes 6.
    EXPECT_TRUE(event(EvtKeyPress, 0xE034));
    EXPECT_EQ(journal().log(mark),
              (std::vector<std::string>{"257 event posted", "256 event posted"}));
    EXPECT_TRUE(event(EvtKeyRelease, 0xE034));
    size_t frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(7 * kDeg, kDeg));  // spin 1, stopped; y + 6
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(7 * kDeg, kDeg));
}

TEST_F(CubeAppletTest, PlatformKeyEventAndHeldTicksAddThreeDegreesEach) {
    ASSERT_TRUE(start());
    // The key acts three times before the frame: 3 x -3 is -9 on top of spin 1, so y is drawn at
    // -8 degrees. The diagonal has the spin alone and stays at 1.
    EXPECT_EQ(press(0xE033), std::make_pair(true, true));  // press twice over, then EvtKey
    size_t frame = Tick();                                 // drawn, then the held key once more
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg - 9 * kDeg, kDeg));
    frame = Tick();
    // The previous tick added another -3 after drawing, which shows only now, at -11.
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg - 12 * kDeg, kDeg));
    EXPECT_TRUE(event(EvtKeyRelease, 0xE033));
    frame = Tick();
    // The release does not take back the step added by the tick before it, so this frame is at
    // -14; from here on y stands still.
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg - 15 * kDeg, kDeg));
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg - 15 * kDeg, kDeg));
}

TEST_F(CubeAppletTest, OppositeKeysCancelAndSelectSpinsOnFromWhereItStopped) {
    ASSERT_TRUE(start());
    Tick();  // spin 1 drawn; 2 next
    // Each of the two axes gets +3 and -3, so the offsets cancel and only the stopped spin, 2, is
    // left.
    EXPECT_TRUE(event(EvtKey, 0xE031));
    EXPECT_TRUE(event(EvtKey, 0xE032));
    EXPECT_TRUE(event(EvtKey, 0xE033));
    EXPECT_TRUE(event(EvtKey, 0xE034));
    size_t frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(2 * kDeg, 2 * kDeg));
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(2 * kDeg, 2 * kDeg));  // stopped
    EXPECT_TRUE(event(EvtKey, 0xE035));
    frame = Tick();
    // Still 2 after Select, because the spin advances after a frame is drawn; the next frame is
    // the first to show 3.
    EXPECT_EQ(Angles(frame), std::make_pair(2 * kDeg, 2 * kDeg));
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(3 * kDeg, 3 * kDeg));
}

TEST_F(CubeAppletTest, DiagonalKeysTurnTheDiagonalAxis) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtKey, 0xE031));
    size_t frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg, 4 * kDeg));
    EXPECT_TRUE(event(EvtKey, 0xE032));
    // Two steps back from 4 give 4 - 6 = -2, so the offset passes below zero without being clamped
    // or wrapped to a full turn.
    EXPECT_TRUE(event(EvtKey, 0xE032));
    frame = Tick();
    EXPECT_EQ(Angles(frame), std::make_pair(kDeg, -2 * kDeg));
}

TEST_F(CubeAppletTest, OtherKeysAreHandledAndChangeNothing) {
    ASSERT_TRUE(start());
    // The unused keys are answered true, unlike the clear key. The frame below is still drawn at 1
    // degree in mode 1, so none of them stopped the spin, moved an offset or changed the mode.
    for (uint16_t key : {0xE021, 0xE025, 0xE02A, 0xE02F, 0xE036, 0x0000, 0xFFFF}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(event(EvtKey, key));
    }
    size_t frame = Tick();
    EXPECT_EQ(FrameCalls(frame), DrawFrame(1, GeneratedNames(), kDeg, kDeg));
}

TEST_F(CubeAppletTest, ClearKeyCancelsTheTimerAndDeletesTheTextures) {
    ASSERT_TRUE(start());
    const std::vector<int64_t> names = GeneratedNames();
    size_t mark = journal().size();
    // The second answer is false where other keys give true: the clear key does its work and is
    // still reported as not handled.
    EXPECT_EQ(press(0xE030), std::make_pair(true, false));
    const size_t cancel = journal().find("Shell_CancelTimer", mark);
    const size_t del = journal().find("glDeleteTextures", mark);
    ASSERT_NE(cancel, Journal::npos);
    ASSERT_NE(del, Journal::npos);
    // The timer has to go first: a tick after the deletion would draw with names that no longer
    // exist.
    EXPECT_LT(cancel, del);
    EXPECT_EQ(journal()[del].args[0], 7);
    EXPECT_EQ(journal()[del].values, names);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    mark = journal().size();
    // Moves time far past the frame delay of 10, so a timer left behind would show up as a swap.
    platform_.advance(1000);
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 0u);
    // The images keep their pixels until the teardown.
    EXPECT_EQ(PixelBlocks(), 7u);
}

TEST_F(CubeAppletTest, TextureModeKeysWorkWhileStopped) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtKey, 0xE034));  // stop
    EXPECT_TRUE(event(EvtKey, 0xE022));
    size_t frame = Tick();
    // The stopping key also turns: y is spin 1 plus 3, hence 4, and the diagonal stays at 1. The
    // mode still changes while the spin stands.
    EXPECT_EQ(FrameCalls(frame), DrawFrame(0, GeneratedNames(), 4 * kDeg, kDeg));
}

// --- suspend, resume, stop, teardown ----------------------------------------------------------

TEST_F(CubeAppletTest, SuspendGivesBackTexturesImagesAndServices) {
    ASSERT_TRUE(start());
    const std::vector<int64_t> names = GeneratedNames();
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppSuspend));
    EXPECT_EQ(journal().log(mark), (std::vector<std::string>{"2 event posted", "suspend called"}));
    const size_t cancel = journal().find("Shell_CancelTimer", mark);
    const size_t del = journal().find("glDeleteTextures", mark);
    const size_t shutdown = journal().find("eglMakeCurrent", mark);
    ASSERT_NE(del, Journal::npos);
    EXPECT_LT(cancel, del);
    EXPECT_LT(del, shutdown);  // while the GL service and context are still held
    EXPECT_EQ(journal()[del].values, names);
    // Suspend goes further than the clear key, which deletes the textures but leaves the seven
    // pixel buffers allocated.
    EXPECT_EQ(PixelBlocks(), 0u);
    EXPECT_EQ(platform_.liveObjects("GLService"), 0u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
}

TEST_F(CubeAppletTest, ResumeReloadsAndSpinsFromZeroKeepingTheOffsets) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtKey, 0xE031));  // diagonal +3, spin stopped at 1
    EXPECT_TRUE(event(EvtKey, 0xE033));  // y -3
    EXPECT_TRUE(event(EvtKey, 0xE022));  // texture mode 0
    Tick();
    const std::vector<int64_t> oldNames = GeneratedNames();
    EXPECT_TRUE(event(EvtAppSuspend));

    // Taken after the suspend, so the counts and names below belong to the resume alone.
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppResume));
    EXPECT_EQ(journal().log(mark), StartLog(EvtAppResume));
    EXPECT_EQ(journal().count("FileMgr_OpenFile", mark), 7u);
    EXPECT_EQ(journal().count("glTexImage2D", mark), 7u);
    const std::vector<int64_t> names = GeneratedNames(mark);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_NE(names, oldNames);
    // The first frame after resume: spin 0, the offsets kept, texture mode 1 with new names.
    const size_t frame = FirstFrameAfterUpload(mark);
    // The y offset of -3 and the diagonal one of +3 outlive the suspend, while the spin returns to
    // 0 and the mode set to 0 before it returns to 1.
    EXPECT_EQ(FrameCalls(frame), DrawFrame(1, names, -3 * kDeg, 3 * kDeg));
    size_t next = Tick();
    EXPECT_EQ(Angles(next), std::make_pair(-2 * kDeg, 4 * kDeg));  // spinning again
}

TEST_F(CubeAppletTest, ResumeAfterClearKeyDrawsAgain) {
    ASSERT_TRUE(start());
    // The clear key has already deleted the textures, so the suspend tears down a scene that is
    // partly gone. The resume must still draw exactly one frame at once and leave a single timer
    // armed.
    press(0xE030);
    EXPECT_TRUE(event(EvtAppSuspend));
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppResume));
    EXPECT_EQ(journal().count("eglSwapBuffers", mark), 1u);
    EXPECT_EQ(platform_.pendingTimers(applet_), 1u);
}

// Unlike suspend, stop only answers: textures and services stay held until the applet is released.
TEST_F(CubeAppletTest, StopIsAnsweredTrueAndGivesNothingBack) {
    ASSERT_TRUE(start());
    size_t mark = journal().size();
    EXPECT_TRUE(event(EvtAppStop));
    EXPECT_EQ(journal().count("Object_Release", mark), 0u);
    EXPECT_EQ(journal().count("glDeleteTextures", mark), 0u);
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
}

TEST_F(CubeAppletTest, FinalReleaseDeletesTexturesBeforeTheServicesGo) {
    ASSERT_TRUE(start());
    size_t mark = journal().size();
    releaseApplet();
    const size_t del = journal().find("glDeleteTextures", mark);
    ASSERT_NE(del, Journal::npos);
    // The deletion needs the GL context, so it must come before the call that lets the context go.
    EXPECT_LT(del, journal().find("eglMakeCurrent", mark));
    EXPECT_TRUE(journal().callsWithoutService().empty());
    EXPECT_EQ(PixelBlocks(), 0u);
}

TEST_F(CubeAppletTest, SecondTeardownAfterSuspendSkipsTheTextureDeletion) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtAppSuspend));
    size_t mark = journal().size();
    releaseApplet();
    // The suspend has already deleted the names, so the release must not pass them to GL again.
    EXPECT_EQ(journal().count("glDeleteTextures", mark), 0u);
    // Only the head's platform objects are left to give back.
    std::vector<std::string> released;
    for (const Call& c : journal().named("Object_Release", mark)) released.push_back(c.strings[0]);
    // The comparison fixes the order as well: the display is released before the shell.
    EXPECT_EQ(released, (std::vector<std::string>{"Display", "Shell"}));
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(CubeAppletTest, ClearKeyWhileSuspendedReachesNoGraphicsService) {
    ASSERT_TRUE(start());
    EXPECT_TRUE(event(EvtAppSuspend));
    size_t mark = journal().size();
    EXPECT_EQ(press(0xE030), std::make_pair(true, false));
    EXPECT_EQ(journal().count("glDeleteTextures", mark), 0u);
    // Cancelling the timer needs only the shell, which the applet keeps through a suspend, so it
    // still happens.
    EXPECT_NE(journal().find("Shell_CancelTimer", mark), Journal::npos);
    // Other keys still change the cube's state, which needs no GL.
    EXPECT_TRUE(event(EvtKey, 0xE034));
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(CubeAppletTest, StartWithoutGraphicsServiceDrawsNothingAndReachesNoGL) {
    platform_.failCreate(ClsGLService);
    applet_ = module_->create(kCubeClass);
    size_t mark = journal().size();
    // The start event is answered true even though start-up failed; the failure shows in a log
    // that ends after its first line and in the missing timer.
    EXPECT_TRUE(event(EvtAppStart));
    EXPECT_EQ(journal().log(mark),
              (std::vector<std::string>{"0 event posted", "_X_INIT ROUTINE STARTED"}));
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    // The keys and the release run on an applet that never had GL, the paths where a texture
    // deletion could reach a service that is not there.
    press(0xE030);
    press(0xE031);
    releaseApplet();
    EXPECT_EQ(journal().count("glDeleteTextures", mark), 0u);
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(CubeAppletTest, StartWithoutEglServiceKeepsGLUntilTeardown) {
    platform_.failCreate(ClsEGLService);
    ASSERT_TRUE(start());
    EXPECT_EQ(platform_.pendingTimers(applet_), 0u);
    // The GL service was already obtained when EGL failed. It stays held, with no timer running,
    // until the final release gives it back.
    EXPECT_EQ(platform_.liveObjects("GLService"), 1u);
    releaseApplet();
    EXPECT_EQ(platform_.liveObjects("GLService"), 0u);
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

TEST_F(CubeAppletTest, FailedDeviceBitmapTearsDownAHalfBuiltScene) {
    platform_.failDeviceBitmap();
    ASSERT_TRUE(start());
    // Here GL is given back during the start itself, before any release, and no texture file is
    // opened.
    EXPECT_EQ(platform_.liveObjects("GLService"), 0u);
    EXPECT_EQ(journal().count("FileMgr_OpenFile"), 0u);
    EXPECT_TRUE(journal().callsWithoutService().empty());
}

// --- failing texture files ----------------------------------------------------------------------

TEST_F(CubeAppletTest, MissingSecondFileLeavesFacesZeroAndOneWithoutPixels) {
    platform_.removeFile("velkar_02_t1.tga");
    applet_ = module_->create(kCubeClass);
    size_t mark = journal().size();
    ASSERT_TRUE(event(EvtAppStart));
    EXPECT_EQ(journal().log(mark), StartLog(EvtAppStart));  // "1 loaded", "2 loaded" all the same

    auto uploads = journal().named("glTexImage2D");
    // A missing file does not shorten the sequence: seven uploads are still made, so the other
    // images keep their places and names.
    ASSERT_EQ(uploads.size(), 7u);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        // An image that never loaded uploads zeros: no size, no format, no data.
        EXPECT_EQ(uploads[i].args, (std::vector<int64_t>{GL_TEXTURE_2D, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    for (int i : {0, 3, 4, 5, 6}) EXPECT_FALSE(uploads[i].bytes.empty()) << i;

    // Mode 1: faces 0 and 1 bind the names of images 1 and 2, the others textured ones.
    const std::vector<int64_t> names = GeneratedNames();
    size_t frame = Tick();
    auto binds = journal().named("glBindTexture", frame);
    ASSERT_EQ(binds.size(), 6u);
    // Faces 0 and 1 still bind their own names, 1 and 2; no other texture takes the place of the
    // missing ones.
    for (int face = 0; face < 6; ++face) EXPECT_EQ(binds[face].args[1], names[face + 1]);
    // Two of the seven images come from the removed file, so five pixel buffers remain.
    EXPECT_EQ(PixelBlocks(), 5u);
}

TEST_F(CubeAppletTest, RefusedFileLoadsNothingButKeepsItsHeaderSize) {
    // An 8-bit greyscale file passes the type test and sets the size, then is refused.
    platform_.addFile("velkar_02_t0.tga",
                      TgaFile(TgaHeader().type(3).width(16).height(8).depth(8), Bytes(128, 9)));
    // The replacement must be in place before the start, which reads the files. Its 128 data bytes
    // are exactly 16 x 8 at one byte per pixel, so a short file is not the reason it is refused.
    ASSERT_TRUE(start());
    auto uploads = journal().named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 7u);
    // Width 16 and height 8 come from the header, while both formats and the pixel pointer stay 0.
    // A file that is missing altogether leaves the size at 0 too.
    EXPECT_EQ(uploads[0].args, (std::vector<int64_t>{GL_TEXTURE_2D, 0, 0, 16, 8, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace velkar::test
