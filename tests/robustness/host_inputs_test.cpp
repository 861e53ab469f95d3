// host_inputs_test.cpp - test side: the host's own inputs made hostile: its manifest, module,
// script, resource files, output paths, traces, sizes and heap, and what the applet hands to GL.
//
// The program cases run the velkar program in a child process (with a memory limit and a time
// limit that only catch a runaway; no timing is asserted) on a private copy of an app folder,
// and check its exit status and its one-line message. The GL cases drive the GL service of a
// started session directly and check the error the guard answers.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "frame/platform.h"
#include "host/session/session_testing.h"
#include "host/platform/helpers.h"
#include "host/session/session.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELKAR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKAR_UNDER_ASAN 1
#endif
#endif
#ifndef VELKAR_UNDER_ASAN
#define VELKAR_UNDER_ASAN 0
#endif

namespace {

namespace fs = std::filesystem;
using host::HostHelpers;

// ---- running the program ---------------------------------------------------------------------

struct Outcome {
    int status = -1;  // exit status; 128 + signal when killed; -1 when it had to be stopped
    std::string out, err;
    std::string all() const { return "status " + std::to_string(status) + "\n" + out + err; }
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs program with args in dir. A runaway is stopped after a minute; the address space is
// limited (but under AddressSanitizer, which reserves a huge shadow) so that a host asking for
// gigabytes fails instead of swapping.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir) {
    std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
#if !VELKAR_UNDER_ASAN
        rlimit limit{3ull << 30, 3ull << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        setenv("DISPLAY", "", 1);
        setenv("WAYLAND_DISPLAY", "", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    Outcome o;
    int wstatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            o.out = Slurp(outPath);
            o.err = Slurp(errPath) + "(stopped: still running after a minute)\n";
            return o;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    o.out = Slurp(outPath);
    o.err = Slurp(errPath);
    return o;
}

int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A .bar of 65535 text entries that all point at the same dataBytes bytes.
std::string SharedDataBar(uint32_t dataBytes) {
    std::string bar = "VBAR" + Le16(1) + Le16(65535);
    uint32_t dataAt = 8 + 65535u * 12u;
    for (uint32_t id = 0; id < 65535; ++id) bar += Le16(id) + Le16(1) + Le32(dataAt) + Le32(dataBytes);
    bar += std::string(dataBytes, 'a');
    return bar;
}

// A run-length TGA header of 16384 x 16384 at 32 bits and one packet.
std::string HugeTga() {
    std::string h(18, '\0');
    h[2] = 10;
    h[12] = 0x00, h[13] = 0x40, h[14] = 0x00, h[15] = 0x40, h[16] = 32, h[17] = 8;
    return h + std::string("\xFF\x10\x20\x30\x40", 5);
}

// A case: the folder is prepared by setup (given the case's temporary folder and the private
// app folder "app" in it), then the program runs with args.
struct ProgramCase {
    const char* row;  // the input made hostile
    const char* app;  // the app folder copied to ./app (nullptr: none)
    std::function<void(const std::string& dir)> setup;
    std::vector<std::string> args;
    int status;
    const char* message;  // in the error output
    const char* absent = "";  // a path (relative to the case's folder) that must not exist
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.row; }

// VELKAR_TEST_PROGRAM runs the table against another build of the program.
const char* const kProgram =
    std::getenv("VELKAR_TEST_PROGRAM") ? std::getenv("VELKAR_TEST_PROGRAM") : VELKAR_PROGRAM;

std::string AppDir(const char* app) {
    std::string name = app;
    if (name == "velkar_01") return VELKAR_01_APP_DIR;
    if (name == "velkar_02") return VELKAR_02_APP_DIR;
    return VELKAR_03_APP_DIR;
}

std::vector<std::string> Headless(std::vector<std::string> extra) {
    std::vector<std::string> args = {"run", "app", "--headless", "--frames", "3", "--log",
                                     "/dev/null", "--out", "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The manifest with its name line replaced by "name = NAME".
void SetManifestName(const std::string& dir, const std::string& name) {
    std::istringstream lines(Slurp(dir + "/app/manifest.txt"));
    std::string kept = "name = " + name + "\n", line;
    while (std::getline(lines, line))
        if (line.rfind("name", 0) != 0) kept += line + "\n";
    Write(dir + "/app/manifest.txt", kept);
}

const ProgramCase kProgramCases[] = {
    {"1 a skybox face of 1 x 33554432 pixels", "velkar_03",
     [](const std::string& d) { Write(d + "/app/skybox_top.ppm", "P6\n1 33554432\n255\n"); },
     Headless({"--strict"}), 0, "velkar: heap peak"},
    {"2 a .bar of 65535 entries sharing their data", "velkar_01",
     [](const std::string& d) { Write(d + "/app/velkar_01.bar", SharedDataBar(100000)); },
     Headless({"--keys", "frames 2; tap select; frames 2"}), 0, ""},
    {"3 a sparse .bar of 4 GB", "velkar_01",
     [](const std::string& d) {
         Write(d + "/app/velkar_01.bar", "VBAR");
         fs::resize_file(d + "/app/velkar_01.bar", 4ull << 30);
     },
     Headless({"--keys", "frames 2; tap select; frames 2"}), 0, ""},
    {"4 manifest name = ../../x", "velkar_02",
     [](const std::string& d) { SetManifestName(d, "../../x"); }, Headless({}), 1,
     "name must be a plain name", "../x.png"},
    {"4 manifest name = /abs/path", "velkar_02",
     [](const std::string& d) { SetManifestName(d, d + "/abs"); }, Headless({"--shot-every", "1"}),
     1, "name must be a plain name", "abs.png"},
    {"4 shot ../x.png in a script", "velkar_02", [](const std::string&) {},
     Headless({"--keys", "frames 1; shot ../x.png"}), 2, "shot needs a plain file name", "x.png"},
    {"5 manifest.txt a FIFO", "velkar_02",
     [](const std::string& d) {
         fs::remove(d + "/app/manifest.txt");
         mkfifo((d + "/app/manifest.txt").c_str(), 0644);
     },
     Headless({}), 1, "a FIFO, not a regular file"},
    {"5 the module a FIFO", "velkar_02",
     [](const std::string& d) {
         fs::remove(d + "/app/velkar_02.so");
         mkfifo((d + "/app/velkar_02.so").c_str(), 0644);
     },
     Headless({}), 1, "velkar_02.so: a FIFO, not a regular file"},
    {"5 velkar list with an app folder whose manifest is a FIFO", nullptr,
     [](const std::string& d) {
         // A build of its own: the program finds the apps beside its folder.
         fs::create_directories(d + "/build/host");
         fs::create_directories(d + "/build/apps/fifo");
         fs::copy(AppDir("velkar_01"), d + "/build/apps/velkar_01", fs::copy_options::recursive);
         fs::copy_file(kProgram, d + "/build/host/velkar");
         mkfifo((d + "/build/apps/fifo/manifest.txt").c_str(), 0644);
     },
     {"@build/host/velkar", "list"}, 0, ""},
    {"6 the module cut to 4096 bytes", "velkar_02",
     [](const std::string& d) { fs::resize_file(d + "/app/velkar_02.so", 4096); }, Headless({}), 1,
     "velkar_02.so: cut short"},
    {"6 the module a text file", "velkar_02",
     [](const std::string& d) { Write(d + "/app/velkar_02.so", "not a module\n"); }, Headless({}),
     1, "velkar_02.so: shorter than an ELF header"},
    {"7 manifest.txt a link to /dev/zero", "velkar_02",
     [](const std::string& d) {
         fs::remove(d + "/app/manifest.txt");
         fs::create_symlink("/dev/zero", d + "/app/manifest.txt");
     },
     Headless({}), 1, "a character device, not a regular file"},
    {"8 --gl-trace /dev/full", "velkar_01", [](const std::string&) {},
     Headless({"--gl-trace", "/dev/full"}), 1, "cannot write the GL trace /dev/full"},
    {"8 --event-trace /dev/full", "velkar_01", [](const std::string&) {},
     Headless({"--event-trace", "/dev/full"}), 1, "cannot write the event trace /dev/full"},
    {"8 --log /dev/full", "velkar_02", [](const std::string&) {}, Headless({"--log", "/dev/full"}),
     1, "cannot write the log /dev/full"},
    {"9 --script a folder", "velkar_01", [](const std::string&) {}, Headless({"--script", "app"}),
     2, "the script app: a directory, not a regular file"},
    {"9 --script /dev/zero", "velkar_01", [](const std::string&) {},
     Headless({"--script", "/dev/zero"}), 2, "a character device, not a regular file"},
    {"10 --screen 4096x4096 --scale 16", "velkar_01", [](const std::string&) {},
     Headless({"--screen", "4096x4096", "--scale", "16"}), 2, "more than the 8192x8192"},
    {"11 six PPM faces of 16384 x 16384", "velkar_03",
     [](const std::string& d) {
         for (const char* face : {"top", "bottom", "left", "right", "front", "back"})
             Write(d + "/app/skybox_" + face + ".ppm", "P6\n16384 16384\n255\n");
     },
     Headless({"--strict"}), 0, "6 requests past the budget refused"},
    {"11 four run-length TGAs of 16384 x 16384 x 32 with --heap 8M", "velkar_02",
     [](const std::string& d) {
         for (int t = 0; t < 4; ++t) Write(d + "/app/velkar_02_t" + std::to_string(t) + ".tga", HugeTga());
     },
     Headless({"--strict", "--heap", "8M"}), 0, "of 8388608 bytes (8M), 7 requests past the budget"},
};

class HostInputs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(HostInputs, AnswerWithOneLineAndNeitherCrashNorHangNorWriteOutside) {
    const ProgramCase& c = GetParam();
    char pattern[] = "/tmp/velkar-inputs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // Cases write one level down, so that "../x" stays inside the temporary folder.
    std::string work = dir + "/case";
    fs::create_directories(work);
    if (c.app) fs::copy(AppDir(c.app), work + "/app", fs::copy_options::recursive);
    c.setup(work);
    std::vector<std::string> args = c.args;
    std::string program = kProgram;
    if (!args.empty() && args[0][0] == '@') {
        program = work + "/" + args[0].substr(1);
        args.erase(args.begin());
    }
    Outcome o = RunProgram(program, args, work);
    EXPECT_EQ(o.status, c.status) << o.all();
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.all();
    if (c.status == 1 || c.status == 2) {
        EXPECT_EQ(Lines(o.err), 1) << o.all();
    }
    if (*c.absent) {
        EXPECT_FALSE(fs::exists(work + "/" + c.absent)) << c.absent;
        EXPECT_FALSE(fs::exists(work + "/out/" + c.absent)) << c.absent;
    }
    if (std::string(c.row).find("list") != std::string::npos) {
        EXPECT_NE(o.out.find("velkar_01"), std::string::npos) << o.all();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostInputs, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             std::string name = std::to_string(tested.index) + "_";
                             for (const char* p = tested.param.row; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- what an applet hands to GL --------------------------------------------------------------

// A GL case runs inside a call into the started module (its context current) with a helper
// block of blockBytes (freed before the call with freedFirst) and the GL table; it answers the
// glGetError seen after the call.
struct GlCase {
    const char* name;
    uint32_t blockBytes;
    std::function<void(const GLServiceOps& gl, uint8_t* block)> call;
    GLenum expected;
    bool freedFirst = false;
};

void PrintTo(const GlCase& c, std::ostream* os) { *os << c.name; }

const GlCase kGlCases[] = {
    {"a texture side above the maximum", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 33554432, 0, GL_RGB, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE},
    {"texels past the end of their block", 100,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE},
    {"a texture that fits its block (control)", 2 * 2 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, b);
     },
     GL_NO_ERROR},
    {"glTexSubImage2D from null", 16,
     [](const GLServiceOps& gl, uint8_t*) {
         gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
     },
     GL_INVALID_VALUE},
    {"glReadPixels into null", 16,
     [](const GLServiceOps& gl, uint8_t*) {
         gl.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
     },
     GL_INVALID_VALUE},
    {"glReadPixels past the end of its block", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE},
    {"glLoadMatrixx(null)", 16, [](const GLServiceOps& gl, uint8_t*) { gl.glLoadMatrixx(nullptr); },
     GL_INVALID_VALUE},
    {"glMultMatrixx from an 8-byte block", 8,
     [](const GLServiceOps& gl, uint8_t* b) { gl.glMultMatrixx(reinterpret_cast<GLfixed*>(b)); },
     GL_INVALID_VALUE},
    {"glGetIntegerv into null", 16,
     [](const GLServiceOps& gl, uint8_t*) { gl.glGetIntegerv(GL_VIEWPORT, nullptr); },
     GL_INVALID_VALUE},
    {"glGetIntegerv(GL_VIEWPORT) into a 4-byte block", 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glGetIntegerv(GL_VIEWPORT, reinterpret_cast<GLint*>(b));
     },
     GL_INVALID_VALUE},
    {"glGenTextures into null", 16, [](const GLServiceOps& gl, uint8_t*) { gl.glGenTextures(2, nullptr); },
     GL_INVALID_VALUE},
    {"glDeleteTextures from null", 16,
     [](const GLServiceOps& gl, uint8_t*) { gl.glDeleteTextures(3, nullptr); }, GL_INVALID_VALUE},
    {"glLightxv(GL_POSITION) from a 4-byte block", 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glLightxv(GL_LIGHT0, GL_POSITION, reinterpret_cast<GLfixed*>(b));
     },
     GL_INVALID_VALUE},
    {"a draw from an enabled vertex array at null", 16,
     [](const GLServiceOps& gl, uint8_t*) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glVertexPointer(3, GL_FIXED, 0, nullptr);
         gl.glDrawArrays(GL_TRIANGLES, 0, 3);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_OPERATION},
    {"glDrawArrays past the end of the vertex block", 3 * 3 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glVertexPointer(3, GL_FIXED, 0, b);
         gl.glDrawArrays(GL_TRIANGLES, 0, 300000);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_VALUE},
    {"glDrawElements with an index past the texture coordinates' block", 64,
     [](const GLServiceOps& gl, uint8_t* b) {
         static const GLfixed vertices[600 * 2] = {};
         static const GLushort indices[3] = {0, 1, 500};
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
         gl.glVertexPointer(2, GL_FIXED, 0, vertices);
         gl.glTexCoordPointer(2, GL_FIXED, 0, b);
         gl.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, indices);
         gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_VALUE},
    {"a draw inside its blocks (control)", 3 * 3 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glVertexPointer(3, GL_FIXED, 0, b);
         gl.glDrawArrays(GL_TRIANGLES, 0, 3);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_NO_ERROR},
    // A pointer at a block's end has no room left.
    {"glReadPixels at the end of its block", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, b + 16);
     },
     GL_INVALID_VALUE},
    {"glReadPixels into the last 4 bytes of its block (control)", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, b + 12);
     },
     GL_NO_ERROR},
    {"glTexImage2D from the end of its block", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, b + 16);
     },
     GL_INVALID_VALUE},
    {"glLoadMatrixx from the end of its block", 64,
     [](const GLServiceOps& gl, uint8_t* b) { gl.glLoadMatrixx(reinterpret_cast<GLfixed*>(b + 64)); },
     GL_INVALID_VALUE},
    // A pointer into a block the applet freed is refused, whatever the sizes.
    {"glTexImage2D from a freed block", 64 * 64 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE, true},
    {"glReadPixels into a freed block", 64 * 64 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, b + 100);
     },
     GL_INVALID_VALUE, true},
    {"glDrawArrays from a freed vertex block", 3 * 3 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glVertexPointer(3, GL_FIXED, 0, b);
         gl.glDrawArrays(GL_TRIANGLES, 0, 3);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_VALUE, true},
    {"glMultMatrixx from a freed block", 64,
     [](const GLServiceOps& gl, uint8_t* b) { gl.glMultMatrixx(reinterpret_cast<GLfixed*>(b)); },
     GL_INVALID_VALUE, true},
};

std::unique_ptr<host::Session> StartedSkybox(bool traced, FILE* trace = nullptr) {
    std::string error;
    auto app = host::LoadAppFolder(VELKAR_03_APP_DIR, &error);
    EXPECT_TRUE(app) << error;
    if (!app) return nullptr;
    host::RunPlan plan;
    host::RunHandles options;
    options.log = nullptr;
    if (traced) options.glTrace = trace;
    plan.app = *app;
    auto s = host::Session::Open(plan, options, &error);
    EXPECT_TRUE(s) << error;
    if (s) s->start();
    return s;
}

class GuardedGl : public ::testing::TestWithParam<GlCase> {};

TEST_P(GuardedGl, RefusesWhatMesaWouldTrustAndTheAppletSeesTheError) {
    const GlCase& c = GetParam();
    for (bool traced : {false, true}) {
        FILE* trace = std::tmpfile();
        auto s = StartedSkybox(traced, trace);
        ASSERT_TRUE(s);
        GLenum seen = 0xFFFF, after = 0xFFFF;
        host::SessionTesting(*s).callAsModule([&] {
            void* service = nullptr;
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &service), StatusSuccess);
            const GLServiceOps& gl = *static_cast<GLService*>(service)->ops;
            while (gl.glGetError() != GL_NO_ERROR) {
            }
            auto* block = static_cast<uint8_t*>(HostHelpers().Malloc(c.blockBytes, __FILE__, __LINE__));
            if (c.freedFirst) HostHelpers().Free(block);
            c.call(gl, block);
            seen = gl.glGetError();
            after = gl.glGetError();
            if (!c.freedFirst) HostHelpers().Free(block);
            Object_Release(service);
        });
        EXPECT_EQ(seen, c.expected) << (traced ? "traced" : "untraced");
        EXPECT_EQ(after, static_cast<GLenum>(GL_NO_ERROR)) << "the error is answered once";
        s->stop();
        std::fclose(trace);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, GuardedGl, ::testing::ValuesIn(kGlCases),
                         [](const ::testing::TestParamInfo<GlCase>& tested) {
                             std::string name;
                             for (const char* p = tested.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A texture the applet never deletes is in the report once its context is gone.
TEST(GuardedGlNames, ATextureLeftAtTheContextsEndIsReported) {
    auto s = StartedSkybox(false);
    ASSERT_TRUE(s);
    GLuint name = 0;
    host::SessionTesting(*s).callAsModule([&] {
        void* service = nullptr;
        ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &service), StatusSuccess);
        const GLServiceOps& gl = *static_cast<GLService*>(service)->ops;
        gl.glGenTextures(1, &name);
        gl.glBindTexture(GL_TEXTURE_2D, name);
        static const uint8_t texels[4 * 4 * 4] = {};
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        Object_Release(service);
    });
    ASSERT_NE(name, 0u);
    for (const host::HeldItem& item : s->held())
        EXPECT_NE(item.kind, host::HeldItem::Kind::GlName) << "alive, not yet left behind";
    s->stop();
    std::vector<std::string> left;
    for (const host::HeldItem& item : s->held()) left.push_back(host::Describe(item));
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0], "GL texture " + std::to_string(name) + " (4x4)");
}

}  // namespace
