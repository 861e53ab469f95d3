// host_inputs_test.cpp - test side: the host's own inputs made hostile: its manifest, module,
// script, resource files, output paths, traces, sizes and heap, settings, signals and one file
// named twice, and what the applet hands to GL.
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
#include "host/presenters/png_writer.h"
#include "host/session/session.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro of its own, while Clang answers through
// __has_feature. That test sits in a nested #if because a preprocessor without __has_feature could
// not parse the call, even behind a defined() on the same line.
#define VELKAR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKAR_UNDER_ASAN 1
#endif
#endif
#ifndef VELKAR_UNDER_ASAN
// Defined on every path, as 0 or 1, so that RunProgram can test it with a plain #if.
#define VELKAR_UNDER_ASAN 0
#endif

namespace {

namespace fs = std::filesystem;
using host::HostHelpers;

// ---- running the program ---------------------------------------------------------------------

struct Outcome {
    // Two values come from RunProgram's child before velkar has started: 120 when it could not
    // enter the case's folder, 121 when the program could not be executed. The initial -1 is also
    // what remains when a pipe could not be made.
    int status = -1;  // exit status; 128 + signal when killed; -1 when it had to be stopped
    std::string out, err;
    // Streamed into failed checks, so that a failure shows the exit status, the output and the
    // errors together.
    std::string all() const { return "status " + std::to_string(status) + "\n" + out + err; }
};

// A file that does not exist or cannot be opened comes back as an empty string rather than as an
// error, so a check that looks for some text in it fails by not finding it.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a case's program is started and what happens to it while it runs (all optional).
struct Launch {
    // Environment set for it (an empty value unsets the variable).
    std::vector<std::pair<std::string, std::string>> env;
    std::string stdinPath;   // its standard input (default: none, /dev/null)
    std::string stdoutPath;  // its standard output instead of the file the case reads back
    bool stdoutClosedPipe = false;  // standard output a pipe nobody reads any more
    // 0 leaves the size of files unlimited.
    uint64_t fileSizeLimit = 0;     // RLIMIT_FSIZE in bytes (a disk that fills), SIGXFSZ ignored
    bool ignoreSigint = false;      // started with SIGINT ignored, as a shell's background job
    // Signals sent while it runs: the first once its error output holds signalAfter, the
    // second (when given) a moment after the first.
    int signal = 0;
    // The empty text is found in an empty output too, so a signal given without a text to wait for
    // goes out on the first turn of RunProgram's loop.
    const char* signalAfter = "";
    int secondSignal = 0;
};

// The launches the cases use, by what they do.
Launch FileSizeLimit(uint64_t bytes) {
    Launch l;
    l.fileSizeLimit = bytes;
    return l;
}
Launch SignalWhen(int signal, const char* after, int second = 0) {
    Launch l;
    l.signal = signal;
    l.signalAfter = after;
    l.secondSignal = second;
    return l;
}
Launch IgnoringSigint(const char* after) {
    // The SIGINT is still sent. The case that uses this passes only when the program runs on to
    // its normal end in spite of it.
    Launch l = SignalWhen(SIGINT, after);
    l.ignoreSigint = true;
    return l;
}
Launch StdoutClosedPipe() {
    Launch l;
    l.stdoutClosedPipe = true;
    return l;
}
Launch StdinFrom(const char* path) {
    Launch l;
    l.stdinPath = path;
    return l;
}
Launch StdoutTo(const char* path) {
    Launch l;
    l.stdoutPath = path;
    return l;
}
// The default settings file under ./xdg, and VELKAR_NO_CONFIG as given ("": unset).
Launch SettingsUnderXdg(const char* noConfig) {
    Launch l;
    // The folder name is relative, so it counts from the case's folder, where the child has gone
    // before it starts the program. RunProgram turns an empty value into unsetenv, so "" also
    // removes a VELKAR_NO_CONFIG that the test's own environment carries.
    l.env = {{"XDG_CONFIG_HOME", "xdg"}, {"VELKAR_NO_CONFIG", noConfig}};
    return l;
}

// Reads what is in fd now (non-blocking) onto text; false once it has ended.
bool Drain(int fd, std::string* text) {
    char buffer[4096];
    // Goes on until the pipe is empty, not just for one buffer, so that a talkative program finds
    // room to write again.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<size_t>(n));
            continue;
        }
        // EAGAIN (nothing there for now) and EINTR (interrupted) both count as not ended. A read
        // of 0 means that the last writer has closed its end, and that gives false.
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// Whether signal, sent to the process pid, waits still to be delivered to one of its threads.
bool SignalPending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // This line of /proc holds the signals pending for the process as a whole, which is where
        // kill() puts them. Signals directed at a single thread are listed elsewhere.
        if (line.rfind("ShdPnd:", 0) != 0) continue;
        // Skips the 7 characters of "ShdPnd:"; strtoull passes over the blank that follows and
        // reads the rest as hexadecimal.
        unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        // Signal n has bit n - 1. SIGINT is 2, so a mask of 0x2 shifted right by 1 leaves 1: still
        // pending. For SIGTERM, which is 15, the bit is 0x4000.
        return (mask >> (signal - 1)) & 1;
    }
    // When the status cannot be read, as once the process has gone, the signal counts as not
    // pending.
    return false;
}

// Runs program with args in dir. A runaway is stopped after a minute; the address space is
// limited (but under AddressSanitizer, which reserves a huge shadow) so that a host asking for
// gigabytes fails instead of swapping. Its output and errors come back through pipes, so that a
// file size limit of the case's applies to the files it writes only.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& dir, const Launch& launch = Launch()) {
    // A -1 marks an end that was not opened; the code below tests for it before it closes or reads
    // one.
    int errPipe[2], outPipe[2] = {-1, -1}, closed[2] = {-1, -1};
    // O_CLOEXEC closes these descriptors when the program is executed. The copies that dup2 puts
    // on 0, 1 and 2 do not carry the flag, so the program starts with its three standard streams
    // and no stray end of a pipe.
    if (pipe2(errPipe, O_CLOEXEC) != 0) return Outcome();
    bool outToPipe = !launch.stdoutClosedPipe && launch.stdoutPath.empty();
    if (outToPipe && pipe2(outPipe, O_CLOEXEC) != 0) return Outcome();
    // The read end is closed before the fork, so neither process holds a reader. What the program
    // then writes to its standard output fails with a broken pipe from the first byte.
    if (launch.stdoutClosedPipe && pipe2(closed, O_CLOEXEC) == 0) close(closed[0]);
    pid_t pid = fork();
    if (pid == 0) {
        // Comes before the files of the launch are opened, so that their relative paths, like
        // those in the arguments, count from the case's folder.
        if (chdir(dir.c_str()) != 0) _exit(120);
        int out = outToPipe ? outPipe[1]
                  : closed[1] >= 0
                      ? closed[1]
                      : open(launch.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open(launch.stdinPath.empty() ? "/dev/null" : launch.stdinPath.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(errPipe[1], 2);
#if !VELKAR_UNDER_ASAN
        // 3ull << 30 is 3221225472 bytes, 3 GiB. The hard limit is lowered along with the soft
        // one, so an unprivileged program cannot raise it again, and processes that the program
        // forks inherit it.
        rlimit limit{3ull << 30, 3ull << 30};
        setrlimit(RLIMIT_AS, &limit);
#endif
        if (launch.fileSizeLimit) {
            // A write past RLIMIT_FSIZE normally kills the process with SIGXFSZ. With the signal
            // ignored the write fails instead with "File too large", which is the error the cases
            // look for.
            signal(SIGXFSZ, SIG_IGN);
            rlimit size{launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        // An ignored signal stays ignored across execv, whereas a handler would be reset, so the
        // program really begins with SIGINT ignored.
        if (launch.ignoreSigint) signal(SIGINT, SIG_IGN);
        // The two display variables are emptied before the case's own environment is applied, so
        // that a case could still set them.
        setenv("DISPLAY", "", 1);
        setenv("WAYLAND_DISPLAY", "", 1);
        for (const auto& [name, value] : launch.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        // execv wants an array of non-const pointers closed by a null pointer, but does not change
        // the strings, hence the const_casts. The strings live in program and args, which outlast
        // the call.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The path is taken as it is, without a search through PATH. A relative one would count
        // from dir, because of the chdir above.
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit and not exit: the child is a copy of the test
        // process and must not run its exit handlers or flush its buffered output a second time.
        _exit(121);
    }
    // The parent gives up its copies of the write ends, so that the streams are held open by the
    // program's side alone.
    close(errPipe[1]);
    if (outPipe[1] >= 0) close(outPipe[1]);
    if (closed[1] >= 0) close(closed[1]);
    // Without O_NONBLOCK a drain would wait in read for the program's next output, and the loop
    // below could neither see its end nor send a signal nor watch the deadline.
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    if (outPipe[0] >= 0) fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    Outcome o;
    auto drain = [&] {
        Drain(errPipe[0], &o.err);
        if (outPipe[0] >= 0) Drain(outPipe[0], &o.out);
    };
    int wstatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool signalled = false, signalledAgain = false;
    for (;;) {
        // The pipes are emptied on each turn, since a pipe holds a limited amount and a program
        // that filled one would block in its write until the deadline. This also brings in the
        // error text that the signals wait for.
        drain();
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        // Tied to what the program has said and not to a delay, so that a slow machine does not
        // get the signal before the program is at the point the case is about.
        if (launch.signal && !signalled && o.err.find(launch.signalAfter) != std::string::npos) {
            kill(pid, launch.signal);
            signalled = true;
        }
        // The second comes once the first has been delivered (two sent at once may merge into
        // one): a sequence, not a timing.
        if (launch.secondSignal && signalled && !signalledAgain &&
            !SignalPending(pid, launch.signal)) {
            kill(pid, launch.secondSignal);
            signalledAgain = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL can be neither handled nor ignored, so the waitpid after it may block: the
            // process is sure to end, and the call reaps it.
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            drain();
            // No case expects -1, so a program that hangs fails its case whatever else it printed.
            o.status = -1;
            o.err += "(stopped: still running after a minute)\n";
            close(errPipe[0]);
            if (outPipe[0] >= 0) close(outPipe[0]);
            return o;
        }
        // A short pause between polls, so that waiting does not take a whole processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // What is still in the pipes (a descendant keeping them open would not end the read).
    drain();
    close(errPipe[0]);
    if (outPipe[0] >= 0) close(outPipe[0]);
    // A program that exits with 130 and one killed by SIGINT (128 + 2) give the same number, so
    // the signal cases also check the messages and the files to tell an orderly stop from a plain
    // kill.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return o;
}

// The temporaries an output leaves while it is written (".NAME.velkar-XXXXXX"), under dir.
std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    // With the error code form, a folder that cannot be read gives the end iterator instead of an
    // exception, and an error in increment ends the walk too. The list then holds what was found
    // so far.
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Both marks are needed: ".c.gif.velkar-ab12cd" counts, while "velkar_02.png", which has
        // no leading dot, does not.
        if (name[0] == '.' && name.find(".velkar-") != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Replaces the whole content of a file that exists. The folder must be there already, since a
// stream does not create one.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Low byte first: Le16(1) gives the bytes 01 00. The braces make a string of exactly two
// characters even when one of them is zero. Bits above the sixteenth are lost, which is why Le32
// cuts its value into halves first.
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A .bar of 65535 text entries that all point at the same dataBytes bytes.
std::string SharedDataBar(uint32_t dataBytes) {
    // The header is 8 bytes: the four letters, then two 16-bit values, the second of them the
    // number of entries.
    std::string bar = "VBAR" + Le16(1) + Le16(65535);
    // The data begins right behind the table of 12-byte entries (2 + 2 + 4 + 4): 8 + 65535 * 12 =
    // 786428.
    uint32_t dataAt = 8 + 65535u * 12u;
    // Each entry has its own id but the same offset and length. With dataBytes = 100000 the file
    // is 886428 bytes long, while its entries add up to 65535 * 100000 = 6553500000 bytes, so a
    // reader that copied the data of each entry would need over 6 GB.
    for (uint32_t id = 0; id < 65535; ++id) bar += Le16(id) + Le16(1) + Le32(dataAt) + Le32(dataBytes);
    bar += std::string(dataBytes, 'a');
    return bar;
}

// A run-length TGA header of 16384 x 16384 at 32 bits and one packet.
std::string HugeTga() {
    // The 18 bytes of a TGA header start as zeros; the fields set below are the ones that matter
    // here.
    std::string h(18, '\0');
    h[2] = 10;
    // Width and height are stored low byte first: 00 40 is 0x4000, 16384. At 4 bytes a pixel the
    // picture declares 16384 * 16384 * 4 = 1073741824 bytes, 1 GiB, in a file of 23 bytes.
    h[12] = 0x00, h[13] = 0x40, h[14] = 0x00, h[15] = 0x40, h[16] = 32, h[17] = 8;
    // The packet byte 0xFF has the run bit set and a count of 127 + 1, so the data stops after 128
    // pixels of one colour. The length 5 is given so that the string does not depend on where a
    // zero byte falls.
    return h + std::string("\xFF\x10\x20\x30\x40", 5);
}

// A case: the folder is prepared by setup (given the case's temporary folder and the private
// app folder "app" in it), then the program runs with args.
struct ProgramCase {
    // Printed when a case fails and turned into the name of the test. A row with "list" in it also
    // asks that the program's output name velkar_01.
    const char* row;  // the input made hostile
    const char* app;  // the app folder copied to ./app (nullptr: none)
    std::function<void(const std::string& dir)> setup;
    std::vector<std::string> args;
    // A case that expects 1 or 2 also requires that the error output be exactly one line.
    int status;
    const char* message;  // in the error output
    // Looked up both in the case's folder and in its out folder; left empty, nothing is looked up.
    const char* absent = "";  // a path (relative to the case's folder) that must not exist
    // What else must hold afterwards, of the case's folder and of the outcome.
    std::function<void(const std::string& dir, const Outcome& o)> verify = nullptr;
    Launch launch = Launch();
};

// GoogleTest finds this by argument type and prints the row's text instead of the raw bytes of the
// struct.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.row; }

// VELKAR_TEST_PROGRAM runs the table against another build of the program.
const char* const kProgram =
    std::getenv("VELKAR_TEST_PROGRAM") ? std::getenv("VELKAR_TEST_PROGRAM") : VELKAR_PROGRAM;

std::string AppDir(const char* app) {
    std::string name = app;
    if (name == "velkar_crash") return VELKAR_CRASH_APP_DIR;
    if (name == "velkar_01") return VELKAR_01_APP_DIR;
    if (name == "velkar_02") return VELKAR_02_APP_DIR;
    // A name other than the three above gets the folder of velkar_03.
    return VELKAR_03_APP_DIR;
}

std::vector<std::string> Headless(std::vector<std::string> extra) {
    std::vector<std::string> args = {"run", "app", "--headless", "--frames", "3", "--log",
                                     "/dev/null", "--out", "out"};
    // Several cases give again an option that is already in the list, such as --log or --frames.
    // Theirs go at the end, so that the case's value is the later one on the command line.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The manifest with its name line replaced by "name = NAME".
void SetManifestName(const std::string& dir, const std::string& name) {
    std::istringstream lines(Slurp(dir + "/app/manifest.txt"));
    // The new line goes first and the other lines keep their order. Lines are dropped by their
    // first four letters, so a longer key that began with "name" would go as well.
    std::string kept = "name = " + name + "\n", line;
    while (std::getline(lines, line))
        if (line.rfind("name", 0) != 0) kept += line + "\n";
    Write(dir + "/app/manifest.txt", kept);
}

// A GIF whole: its header, and its trailer as the last byte.
bool CompleteGif(const std::string& path) {
    std::string gif = Slurp(path);
    // The header and the screen descriptor take 6 + 7 = 13 bytes, so a whole file must be longer.
    // The size is tested first, which keeps back() away from the empty string that Slurp gives for
    // a file that is not there.
    return gif.size() > 13 && gif.compare(0, 6, "GIF89a") == 0 && gif.back() == 0x3B;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character further on, not behind the match, so overlapping matches
    // count: "aa" is in "aaa" twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A PNG's bytes from its signature and header alone: width x height, then data that is not one.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    // PNG stores its numbers high byte first: 176 becomes 00 00 00 B0.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    // The IHDR chunk holds 13 bytes: 4 of width, 4 of height and the 5 that follow. Lengths are
    // given for the pieces with binary bytes because a zero would otherwise end the literal.
    // "crc!" stands where the checksum belongs, so the size can be read from the header but the
    // picture does not decode.
    return std::string("\x89PNG\r\n\x1A\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x02\x00\x00\x00", 5) + "crc!" + std::string(4000, '\x5A');
}

// A picture velkar wrote, read back: its size.
std::pair<int, int> PngSize(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // A picture that cannot be decoded has the size 0 x 0, so comparing with a real size also
    // checks that the file is a readable PNG.
    if (!host::ReadPng(path, &w, &h, &rgb)) return {0, 0};
    return {w, h};
}

// A run on the real clock that a signal can stop: the cube taps up after 300 ms (the trigger
// below), then waits a minute; every kind of output is written meanwhile.
std::vector<std::string> Stoppable(std::vector<std::string> extra) {
    // The last wait alone is as long as the 60 s that RunProgram allows, so a run that missed its
    // signal is stopped there and fails with -1 instead of passing by coming to its own end.
    std::vector<std::string> args = {"run", "app", "--headless", "--real-time", "--out", "out",
                                     "--keys", "wait 300; tap up; wait 60000", "--record",
                                     "rec.txt", "--capture", "c.gif", "--gl-trace", "gl.txt",
                                     "--event-trace", "ev.txt", "--junit", "j.xml"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}
// 257 is 0x0101, the code that the event trace shows for the same tap. RunProgram looks for this
// text in the error output, and the runs that wait for it pass no --log.
const char* const kTapped = "velkar_02: 257 event posted";

// The outputs of a stopped run are there and whole: the capture with its trailer, the
// recording up to the moment it stopped, the traces, the JUnit report saying so.
void StoppedRunOutputsAreWhole(const std::string& d, const Outcome& o, const char* signal,
                               int status) {
    EXPECT_TRUE(CompleteGif(d + "/c.gif")) << o.all();
    std::string rec = Slurp(d + "/rec.txt");
    EXPECT_NE(rec.find("\nwait 300\ntap up\n"), std::string::npos) << rec;
    // The wait that the signal cut short must not be recorded at its full length: the recording
    // ends with what really took place.
    EXPECT_EQ(rec.find("wait 60000"), std::string::npos) << rec;
    std::string events = Slurp(d + "/ev.txt");
    EXPECT_NE(events.find(" 0x0101 0xE031 0x00000000 1\n"), std::string::npos) << events;
    // The last byte is a line end, so the trace was not cut in the middle of a line.
    EXPECT_EQ(events.back(), '\n') << events;
    EXPECT_NE(Slurp(d + "/gl.txt").find("eglSwapBuffers(dpy1, surf1) = 1\n"), std::string::npos);
    std::string junit = Slurp(d + "/j.xml");
    EXPECT_NE(junit.find("name=\"interrupted\""), std::string::npos) << junit;
    // The report carries the exit status as well as the name of the signal, 130 for SIGINT for
    // example, and it must agree with the status the process really gave.
    EXPECT_NE(junit.find("exit status " + std::to_string(status) + ": ended by " + signal),
              std::string::npos)
        << junit;
    EXPECT_NE(o.err.find(std::string("velkar: ") + signal + ": the run stopped after "),
              std::string::npos)
        << o.all();
    // The final picture is written even though the run was stopped, and at the full size of the
    // screen.
    EXPECT_EQ(PngSize(d + "/out/velkar_02.png"), std::make_pair(176, 220)) << o.all();
}

// A busy applet that a signal stopped at once: nothing of its outputs is left, each named.
void UnfinishedOutputsAreRemovedAndNamed(const std::string& d, const Outcome& o) {
    for (const char* file : {"c.gif", "gl.txt"}) {
        // Both halves are checked: the file has gone, and the user is told that it has.
        EXPECT_FALSE(fs::exists(d + "/" + file)) << file;
        EXPECT_NE(o.err.find(std::string("velkar: removed the unfinished ") + file + "\n"),
                  std::string::npos)
            << o.all();
    }
}

// A busy applet in its own process that a signal stopped: velkar finished its outputs with what
// had come (the capture whole, the trace of the frames before), and removed nothing.
void BusyAppletsOutputsAreFinished(const std::string& d, const Outcome& o) {
    EXPECT_TRUE(CompleteGif(d + "/c.gif")) << o.all();
    EXPECT_NE(Slurp(d + "/gl.txt").find("eglSwapBuffers(dpy1, surf1) = 1\n"), std::string::npos);
    // The opposite of the in-process cases: here the busy code runs in another process, so velkar
    // itself is still free to close its files properly.
    EXPECT_EQ(o.err.find("removed the unfinished"), std::string::npos) << o.all();
}

// count taps of up, as --keys.
std::string ManyTaps(int count) {
    std::string keys;
    // Each turn adds 7 characters, so 400 taps make a script of 2800, well past the 1000 bytes
    // that files may take in the case that uses this.
    for (int i = 0; i < count; ++i) keys += "tap up;";
    return keys;
}

// The crash module faulting (SIGILL, which the sanitizers leave to velkar) while extra outputs
// are written.
std::vector<std::string> Crashing(std::vector<std::string> extra) {
    // Three frames pass before the tap that faults, so that a capture and a trace have something
    // in them when the crash comes.
    std::vector<std::string> args = {"run", "app", "--headless", "--log", "/dev/null", "--out",
                                     "out", "--keys", "frames 3; tap 6"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The file a one-line error says could not be written ("velkar: cannot write F: ...").
std::string NotWritten(const Outcome& o) {
    // For "velkar: cannot write out/a.png: File too large" the result is "out/a.png": 13 is the
    // length of "cannot write ", and the name ends at the next ": ". Without such a message the
    // result is empty, which the caller has to test.
    size_t at = o.err.find("cannot write ");
    if (at == std::string::npos) return "";
    at += 13;
    return o.err.substr(at, o.err.find(": ", at) - at);
}

// The user's settings that would change a run: a turned qvga screen at scale 2.
void UserSettings(const std::string& d) {
    fs::create_directories(d + "/xdg/velkar");
    // A run that took these settings up would not produce a picture of 176 x 220, which is how the
    // cases tell that the file was left unread.
    Write(d + "/xdg/velkar/config.toml", "screen = \"qvga\"\nscale = 2\nlandscape = true\n");
}

// An empty message is found in any text and so asks nothing of the error output. Members left out
// at the end of a row take their defaults: no path that must be absent, no further check, a plain
// launch. Rows marked as a control show that the refusal beside them does not also hit a
// legitimate use.
const ProgramCase kProgramCases[] = {
    {"1 a skybox face of 1 x 33554432 pixels", "velkar_03",
     [](const std::string& d) { Write(d + "/app/skybox_top.ppm", "P6\n1 33554432\n255\n"); },
     Headless({"--strict"}), 0, "velkar: heap peak"},
    {"2 a .bar of 65535 entries sharing their data", "velkar_01",
     [](const std::string& d) { Write(d + "/app/velkar_01.bar", SharedDataBar(100000)); },
     Headless({"--keys", "frames 2; tap select; frames 2"}), 0, ""},
    {"3 a sparse .bar of 4 GB", "velkar_01",
     [](const std::string& d) {
         // Only four bytes are really stored. resize_file extends the file to 4ull << 30 =
         // 4294967296 bytes as a hole, more than the 3 GiB of address space the program gets, and
         // a size that would become 0 in 32 bits.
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
         // mkfifo fails on a name that exists, so the copied manifest goes first. Opening a FIFO
         // for reading blocks until somebody opens it for writing, which nobody does here, so a
         // program that did not look at the file's type would hang.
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
         // The bad folder sits beside a good one: the listing must get past the FIFO without
         // blocking and still name velkar_01.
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
         // /dev/zero has no end, so a reader that went on until the end of the file would not come
         // back. The link shows that the check applies to what the name leads to.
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
         // Each file is nothing but a header, yet declares 16384 * 16384 * 3 = 805306368 bytes of
         // pixels. The row expects one refused request for each of the six faces and a run that
         // still ends normally.
         for (const char* face : {"top", "bottom", "left", "right", "front", "back"})
             Write(d + "/app/skybox_" + face + ".ppm", "P6\n16384 16384\n255\n");
     },
     Headless({"--strict"}), 0, "6 requests past the budget refused"},
    {"11 four run-length TGAs of 16384 x 16384 x 32 with --heap 8M", "velkar_02",
     [](const std::string& d) {
         // Each of the four files declares 1 GiB of pixels against a heap of 8388608 bytes, so the
         // refusal has to come from the declared size, long before the data runs out.
         for (int t = 0; t < 4; ++t) Write(d + "/app/velkar_02_t" + std::to_string(t) + ".tga", HugeTga());
     },
     Headless({"--strict", "--heap", "8M"}), 0, "of 8388608 bytes (8M), 7 requests past the budget"},

    // ---- outputs: complete or absent, never the wrong file ----
    {"o1 --record /dev/full", "velkar_02", [](const std::string&) {},
     Headless({"--record", "/dev/full", "--keys", "frames 2"}), 1,
     "cannot write the recording /dev/full: No space left on device"},
    {"o1 --record on a disk that fills", "velkar_02", [](const std::string&) {},
     Headless({"--in-process", "--screen", "16x16", "--record", "rec.txt", "--keys",
               ManyTaps(400)}),
     1, "velkar: cannot write the recording rec.txt: File too large", "rec.txt", nullptr,
     FileSizeLimit(1000)},
    {"o1 a file size limit the applet's shared frames do not fit in", "velkar_02",
     [](const std::string&) {}, Headless({}), 1,
     "velkar: cannot size and seal the shared frames: they exceed the file size limit (ulimit "
     "-f); raise it, or run with --in-process",
     "velkar_02.png", nullptr, FileSizeLimit(1000)},
    {"o1 --record into a FIFO nobody reads", "velkar_02",
     [](const std::string& d) { mkfifo((d + "/rec.fifo").c_str(), 0644); },
     Headless({"--record", "rec.fifo"}), 1,
     "velkar: cannot write the recording rec.fifo: a FIFO nobody opened for reading within 3 s"},
    {"o2 SIGINT during a headless run with --record, --capture, traces and --junit", "velkar_02",
     [](const std::string&) {}, Stoppable({}), 128 + SIGINT, "",  "",
     [](const std::string& d, const Outcome& o) { StoppedRunOutputsAreWhole(d, o, "SIGINT", 130); },
     SignalWhen(SIGINT, kTapped)},
    {"o2 SIGTERM during a headless run", "velkar_02", [](const std::string&) {}, Stoppable({}),
     128 + SIGTERM, "", "",
     [](const std::string& d, const Outcome& o) { StoppedRunOutputsAreWhole(d, o, "SIGTERM", 143); },
     SignalWhen(SIGTERM, kTapped)},
    {"o2 SIGHUP is taken as SIGTERM is", "velkar_02", [](const std::string&) {}, Stoppable({}),
     128 + SIGHUP, "", "",
     [](const std::string& d, const Outcome& o) { StoppedRunOutputsAreWhole(d, o, "SIGHUP", 129); },
     SignalWhen(SIGHUP, kTapped)},
    // In velkar's own process the busy applet holds the first signal for 2 s, time enough for
    // the second; its own process would be stopped after 300 ms and the run finished.
    {"o2 a second SIGINT while the applet is busy in a handler", "velkar_crash",
     [](const std::string&) {},
     {"run", "app", "--headless", "--in-process", "--real-time", "--out", "out", "--capture", "c.gif",
      "--gl-trace", "gl.txt", "--keys", "wait 100; tap 3; wait 1000"},
     128 + SIGINT, "velkar: SIGINT and a second signal: ended at once", "c.gif",
     UnfinishedOutputsAreRemovedAndNamed,
     SignalWhen(SIGINT, "crash busy for 20 s", SIGINT)},
    {"o2 SIGTERM not taken within 2 s while the applet is busy", "velkar_crash",
     [](const std::string&) {},
     {"run", "app", "--headless", "--in-process", "--real-time", "--out", "out", "--capture",
      "c.gif", "--gl-trace", "gl.txt", "--keys", "wait 100; tap 3; wait 1000"},
     128 + SIGTERM, "velkar: SIGTERM not taken within 2 s (the applet is busy): ended at once",
     "c.gif", UnfinishedOutputsAreRemovedAndNamed,
     SignalWhen(SIGTERM, "crash busy for 20 s")},
    {"o2 SIGTERM while the applet in its own process is busy", "velkar_crash",
     [](const std::string&) {},
     {"run", "app", "--headless", "--real-time", "--out", "out", "--capture", "c.gif",
      "--gl-trace", "gl.txt", "--keys", "wait 100; tap 3; wait 1000"},
     128 + SIGTERM, "velkar: SIGTERM: the run stopped after ", "",
     BusyAppletsOutputsAreFinished, SignalWhen(SIGTERM, "crash busy for 20 s")},
    {"o2 a SIGINT ignored at the start stays ignored", "velkar_02", [](const std::string&) {},
     {"run", "app", "--headless", "--real-time", "--out", "out", "--keys",
      "wait 300; tap up; wait 700", "--record", "rec.txt"},
     0, "", "",
     [](const std::string& d, const Outcome&) {
         // The last wait is recorded at its full 700 ms, which shows that the run went on after
         // the signal instead of ending early with status 0.
         EXPECT_NE(Slurp(d + "/rec.txt").find("tap up\nwait 700\n"), std::string::npos);
     },
     IgnoringSigint(kTapped)},
    {"o2 SIGPIPE: --gl-trace - into a pipe nobody reads", "velkar_02", [](const std::string&) {},
     Headless({"--gl-trace", "-"}), 1, "cannot write standard output (the GL trace): Broken pipe",
     "", nullptr, StdoutClosedPipe()},
    {"o3 --script and --gl-trace one file", "velkar_01",
     [](const std::string& d) { Write(d + "/s.txt", "frames 2\n"); },
     Headless({"--script", "s.txt", "--gl-trace", "s.txt"}), 2,
     "velkar: --script and --gl-trace name the same file s.txt", "",
     [](const std::string& d, const Outcome&) { EXPECT_EQ(Slurp(d + "/s.txt"), "frames 2\n"); }},
    {"o3 --log over the script through a link", "velkar_01",
     [](const std::string& d) {
         // The two options are spelled differently, so comparing the names would not find the
         // clash; the link has to be followed. Reading the script back afterwards shows that the
         // refusal came before the log was opened and emptied it.
         Write(d + "/s.txt", "frames 2\n");
         fs::create_symlink("s.txt", d + "/link.txt");
     },
     Headless({"--script", "s.txt", "--log", "link.txt"}), 2,
     "velkar: --script and --log name the same file link.txt", "",
     [](const std::string& d, const Outcome&) { EXPECT_EQ(Slurp(d + "/s.txt"), "frames 2\n"); }},
    {"o3 --capture and --record one file", "velkar_02", [](const std::string&) {},
     Headless({"--capture", "x.gif", "--record", "./x.gif"}), 2,
     "velkar: --record and --capture name the same file x.gif", "x.gif"},
    {"o3 --junit over the final picture", "velkar_02", [](const std::string&) {},
     Headless({"--junit", "out/velkar_02.png"}), 2,
     "velkar: --junit and --out's final picture name the same file out/velkar_02.png",
     "velkar_02.png"},
    {"o3 --gl-trace over a --shot-every picture", "velkar_02", [](const std::string&) {},
     Headless({"--shot-every", "2", "--gl-trace", "out/velkar_02-000002.png"}), 2,
     "--gl-trace and --shot-every's pictures name the same file", "velkar_02-000002.png"},
    {"o3 --event-trace over the settings file", "velkar_01",
     [](const std::string& d) { Write(d + "/c.toml", "depth = 16\n"); },
     Headless({"--config", "c.toml", "--event-trace", "sub/../c.toml"}), 2,
     "velkar: the settings file and --event-trace name the same file", "",
     [](const std::string& d, const Outcome&) { EXPECT_EQ(Slurp(d + "/c.toml"), "depth = 16\n"); }},
    {"o3 two outputs on hard links of one file", "velkar_01",
     [](const std::string& d) {
         // Hard links are two equal names with no link to follow, so resolving the paths leaves
         // them different. That it is one file shows only in its identity, the device and inode
         // numbers.
         Write(d + "/a.txt", "kept\n");
         fs::create_hard_link(d + "/a.txt", d + "/b.txt");
     },
     Headless({"--gl-trace", "a.txt", "--event-trace", "b.txt"}), 2,
     "velkar: --event-trace and --gl-trace name the same file a.txt", "",
     [](const std::string& d, const Outcome&) { EXPECT_EQ(Slurp(d + "/a.txt"), "kept\n"); }},
    {"o3 /dev/null shared by two outputs (control)", "velkar_01", [](const std::string&) {},
     Headless({"--gl-trace", "/dev/null", "--event-trace", "/dev/null"}), 0, ""},
    {"o4 the final picture a link to a file elsewhere", "velkar_02",
     [](const std::string& d) {
         fs::create_directories(d + "/out");
         fs::create_directories(d + "/elsewhere");
         Write(d + "/elsewhere/precious", "precious");
         // A link's relative target counts from the folder the link is in, so from out it leads to
         // the elsewhere folder beside it.
         fs::create_symlink("../elsewhere/precious", d + "/out/velkar_02.png");
     },
     Headless({}), 0, "", "",
     [](const std::string& d, const Outcome&) {
         // The file the link pointed at keeps its bytes, and the name in out is now a regular file
         // with the picture: the link was replaced, not written through.
         EXPECT_EQ(Slurp(d + "/elsewhere/precious"), "precious");
         EXPECT_FALSE(fs::is_symlink(d + "/out/velkar_02.png"));
         EXPECT_EQ(PngSize(d + "/out/velkar_02.png"), std::make_pair(176, 220));
     }},
    {"o4 a shot whose name is a link to a file elsewhere", "velkar_02",
     [](const std::string& d) {
         fs::create_directories(d + "/out");
         Write(d + "/precious", "precious");
         fs::create_symlink(d + "/precious", d + "/out/a.png");
     },
     Headless({"--keys", "frames 1; shot a.png"}), 0, "", "",
     [](const std::string& d, const Outcome&) {
         // PngSize would follow a link and be content with the picture behind it, so the unchanged
         // bytes of precious are what proves that the shot did not go there.
         EXPECT_EQ(Slurp(d + "/precious"), "precious");
         EXPECT_EQ(PngSize(d + "/out/a.png"), std::make_pair(176, 220));
     }},
    {"o4 an --update-expect picture that is a link to a file elsewhere", "velkar_02",
     [](const std::string& d) {
         fs::create_directories(d + "/golden");
         Write(d + "/precious", "precious");
         fs::create_symlink(d + "/precious", d + "/golden/velkar_02.png");
     },
     Headless({"--expect", "golden", "--update-expect"}), 0, "", "",
     [](const std::string& d, const Outcome&) {
         EXPECT_EQ(Slurp(d + "/precious"), "precious");
         EXPECT_FALSE(fs::is_symlink(d + "/golden/velkar_02.png"));
         // The expected picture taken over from the run must equal the run's own final picture
         // byte for byte.
         EXPECT_EQ(Slurp(d + "/golden/velkar_02.png"), Slurp(d + "/out/velkar_02.png"));
     }},
    {"o4 --log /dev/stdout is written in place", "velkar_02", [](const std::string&) {},
     Headless({"--log", "/dev/stdout"}), 0, "", "",
     [](const std::string&, const Outcome& o) {
         // A line of the log and one of the program's own messages must both arrive in the same
         // pipe, so neither output has replaced or cut off the other.
         EXPECT_NE(o.out.find("_X_INIT __COMPLETED___\n"), std::string::npos) << o.all();
         EXPECT_NE(o.out.find("velkar: wrote out/velkar_02.png\n"), std::string::npos);
     }},
    {"o5 --capture on a disk that fills", "velkar_02", [](const std::string&) {},
     Headless({"--in-process", "--frames", "30", "--capture", "c.gif"}), 1,
     "velkar: cannot write c.gif: ",
     "c.gif", nullptr,
     FileSizeLimit(16000)},
    {"o5 --shot-every on a disk that fills", "velkar_02", [](const std::string&) {},
     Headless({"--in-process", "--shot-every", "1"}), 1, ".png: File too large", "velkar_02.png",
     [](const std::string& d, const Outcome& o) {
         // The pictures that fitted are whole; the one that did not, and the last, are absent.
         std::string failed = NotWritten(o);
         // Stops here on an empty name: the path checked next would otherwise be the case's folder
         // itself, which exists, and the failure would be misleading.
         ASSERT_FALSE(failed.empty()) << o.all();
         EXPECT_FALSE(fs::exists(d + "/" + failed)) << failed;
         for (const auto& entry : fs::directory_iterator(d + "/out"))
             EXPECT_EQ(PngSize(entry.path().string()), std::make_pair(176, 220)) << entry.path();
     },
     FileSizeLimit(2000)},
    {"o5 --dump-textures on a disk that fills", "velkar_02", [](const std::string&) {},
     Headless({"--in-process", "--dump-textures", "tex"}), 1, "File too large", "",
     [](const std::string& d, const Outcome&) {
         // How many textures fit under the limit is left open. Those that are there must decode,
         // and PngSize gives a width of 0 for one that does not.
         for (const auto& entry : fs::directory_iterator(d + "/tex"))
             EXPECT_NE(PngSize(entry.path().string()).first, 0) << "not whole: " << entry.path();
     },
     FileSizeLimit(1500)},
    {"o5 a crash during --capture and traces", "velkar_crash", [](const std::string&) {},
     Crashing({"--in-process", "--capture", "c.gif", "--gl-trace", "gl.txt"}), 5,
     "velkar: removed the unfinished c.gif\n", "c.gif",
     [](const std::string& d, const Outcome& o) {
         // Here the fault is in velkar's own process, so the trace cannot be finished and is
         // removed like the capture, but the crash report is still written.
         EXPECT_FALSE(fs::exists(d + "/gl.txt"));
         EXPECT_NE(o.err.find("velkar: wrote out/velkar_crash-crash.txt\n"), std::string::npos);
     }},
    {"o5 a crash in the applet's own process during --capture and traces", "velkar_crash",
     [](const std::string&) {}, Crashing({"--capture", "c.gif", "--gl-trace", "gl.txt"}), 5,
     "velkar: wrote out/velkar_crash-crash.txt\n", "",
     [](const std::string& d, const Outcome& o) {
         // velkar finishes what it was writing with what had come: both are whole.
         EXPECT_TRUE(CompleteGif(d + "/c.gif")) << o.all();
         std::string trace = Slurp(d + "/gl.txt");
         EXPECT_NE(trace.find("eglSwapBuffers(dpy1, surf1) = 1\n"), std::string::npos) << trace;
         // Nothing may be announced as removed, since in this case the fault ended the applet's
         // process and velkar lived on to finish both files.
         EXPECT_EQ(o.err.find("removed the unfinished"), std::string::npos) << o.all();
     }},
    {"o5 a crash report that cannot be written", "velkar_crash",
     [](const std::string& d) { fs::create_directories(d + "/out/velkar_crash-crash.txt"); },
     Crashing({}), 5, "velkar: cannot write the crash report out/velkar_crash-crash.txt\n"},
    {"o6 velkar trace of a folder", nullptr, [](const std::string& d) { fs::create_directories(d + "/t"); },
     {"trace", "t"}, 1, "velkar: cannot read the GL trace t: a directory, not a regular file"},
    {"o6 velkar trace /dev/zero", nullptr, [](const std::string&) {}, {"trace", "/dev/zero"}, 1,
     "a character device, not a regular file"},
    {"o6 velkar trace - with /dev/zero on standard input", nullptr, [](const std::string&) {},
     {"trace", "-"}, 1, "line 1 is longer than 65536 bytes", "", nullptr,
     StdinFrom("/dev/zero")},
    {"o6 velkar trace FILE >/dev/full", nullptr,
     [](const std::string& d) { Write(d + "/t.txt", "glShadeModel(0x1D00)\neglGetError() = 0x3000\n"); },
     {"trace", "t.txt"}, 1, "velkar: cannot write the readable trace: No space left on device",
     "", nullptr, StdoutTo("/dev/full")},
    {"o7 an expected picture whose header declares 45000 x 45000", "velkar_02",
     [](const std::string& d) {
         fs::create_directories(d + "/golden");
         // Decoded at 3 bytes a pixel this would take 45000 * 45000 * 3 = 6075000000 bytes. The
         // expected message names both sizes, so the program must compare them from the header
         // before it makes room for any pixels.
         Write(d + "/golden/velkar_02.png", PngHeaderOnly(45000, 45000));
     },
     Headless({"--expect", "golden", "--junit", "j.xml"}), 4, "is 176x220, golden/velkar_02.png is 45000x45000",
     "", [](const std::string& d, const Outcome&) {
         // The message of the mismatch is also the failure in the JUnit report, not only a line of
         // the error output.
         EXPECT_NE(Slurp(d + "/j.xml").find("<failure message=\"velkar: velkar_02.png is 176x220"),
                   std::string::npos);
     }},
    {"o7 an expected picture that is a FIFO", "velkar_02",
     [](const std::string& d) {
         fs::create_directories(d + "/golden");
         mkfifo((d + "/golden/velkar_02.png").c_str(), 0644);
     },
     Headless({"--expect", "golden"}), 4,
     "cannot read the expected picture golden/velkar_02.png: a FIFO, not a regular file"},
    {"o7 an expected picture of the shot's size that does not decode", "velkar_02",
     [](const std::string& d) {
         // This time the header agrees with the shot, so comparing sizes does not end the case,
         // and the program has to go on to the data, which is not a picture.
         fs::create_directories(d + "/golden");
         Write(d + "/golden/velkar_02.png", PngHeaderOnly(176, 220));
     },
     Headless({"--expect", "golden"}), 4, "velkar: cannot read the expected picture golden/velkar_02.png: "},
    {"o8 --config a FIFO", "velkar_01",
     [](const std::string& d) { mkfifo((d + "/c.toml").c_str(), 0644); },
     Headless({"--config", "c.toml"}), 2, "velkar: cannot read the settings file c.toml: a FIFO"},
    {"o8 the default settings file a FIFO", "velkar_01",
     [](const std::string& d) {
         // The FIFO lies at the default place under XDG_CONFIG_HOME and no option names it: a
         // settings file the program finds by itself is checked in the same way as one given with
         // --config.
         fs::create_directories(d + "/xdg/velkar");
         mkfifo((d + "/xdg/velkar/config.toml").c_str(), 0644);
     },
     Headless({}), 2,
     "velkar: cannot read the settings file xdg/velkar/config.toml: a FIFO, not a regular file",
     "", nullptr,
     SettingsUnderXdg("")},
    {"o8 the default settings file a folder", "velkar_01",
     [](const std::string& d) { fs::create_directories(d + "/xdg/velkar/config.toml"); },
     Headless({}), 2, "config.toml: a directory, not a regular file", "", nullptr,
     SettingsUnderXdg("")},
    {"o10 a user's settings file and --no-config", "velkar_02", UserSettings,
     Headless({"--no-config"}), 0, "", "",
     [](const std::string& d, const Outcome&) {
         EXPECT_EQ(PngSize(d + "/out/velkar_02.png"), std::make_pair(176, 220));
     },
     SettingsUnderXdg("")},
    {"o10 a user's settings file and VELKAR_NO_CONFIG=1", "velkar_02", UserSettings, Headless({}),
     0, "", "",
     [](const std::string& d, const Outcome&) {
         EXPECT_EQ(PngSize(d + "/out/velkar_02.png"), std::make_pair(176, 220));
     },
     SettingsUnderXdg("1")},
    {"o12 shots named like screenshots, and one shot twice, each named once", "velkar_02",
     [](const std::string&) {},
     Headless({"--keys", "frames 1; shot my-shot-1.png; shot velkar_02-shot-2.png; shot a.png; shot a.png"}),
     0, "", "",
     [](const std::string&, const Outcome& o) {
         // The search text includes the leading words and the line end, so a name is not counted
         // inside a longer one. a.png is shot twice but must be reported once, and the final
         // picture is held to the same count.
         for (const char* file : {"out/my-shot-1.png", "out/velkar_02-shot-2.png", "out/a.png",
                                  "out/velkar_02.png"})
             EXPECT_EQ(Count(o.out, std::string("velkar: wrote ") + file + "\n"), 1)
                 << file << "\n" << o.out;
     }},
    {"o13 script numbers are decimal: wait 0100 is 100 ms, wait 08 is 8", "velkar_02",
     [](const std::string&) {},
     Headless({"--frames", "1000", "--event-trace", "ev.txt", "--keys", "wait 0100; tap up; wait 08; tap 0xE033"}),
     0, "", "",
     [](const std::string& d, const Outcome&) {
         // Read as octal, 0100 would be 64, and 08 is no octal number at all. In decimal the first
         // tap falls at 100 ms and the second at 100 + 8 = 108.
         std::string events = Slurp(d + "/ev.txt");
         EXPECT_NE(events.find("\n100 0x0101 0xE031 0x00000000 "), std::string::npos) << events;
         EXPECT_NE(events.find("\n108 0x0101 0xE033 0x00000000 "), std::string::npos) << events;
     }},
    {"o14 an unknown command names every command", nullptr, [](const std::string&) {},
     {"dance"}, 2, "velkar: unknown command 'dance' (the commands: list, config, devices, new, run, "
     "test, trace;"},
};

class HostInputs : public ::testing::TestWithParam<ProgramCase> {};

// The order matters: the app is copied before setup, which spoils the copy, and setup comes before
// the program is chosen, since it may have put the program there itself. The checks come before
// the folder is removed.
TEST_P(HostInputs, AnswerWithOneLineAndNeitherCrashNorHangNorWriteOutside) {
    const ProgramCase& c = GetParam();
    // mkdtemp replaces the six X characters in place, so the name must be a writable array and not
    // a literal.
    char pattern[] = "/tmp/velkar-inputs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // Cases write one level down, so that "../x" stays inside the temporary folder.
    std::string work = dir + "/case";
    fs::create_directories(work);
    // The copy belongs to this case alone, so setup may cut, replace or delete its files without
    // harm to the built apps or to other cases.
    if (c.app) fs::copy(AppDir(c.app), work + "/app", fs::copy_options::recursive);
    c.setup(work);
    std::vector<std::string> args = c.args;
    std::string program = kProgram;
    // A first argument that begins with @ is not passed on but names the program to run, within
    // the case's folder: "@build/host/velkar" runs build/host/velkar there.
    if (!args.empty() && args[0][0] == '@') {
        program = work + "/" + args[0].substr(1);
        args.erase(args.begin());
    }
    Outcome o = RunProgram(program, args, work, c.launch);
    EXPECT_EQ(o.status, c.status) << o.all();
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.all();
    // These two statuses are the plain refusals, which must explain themselves in one line.
    // Crashes, failed comparisons and signals may say more.
    if (c.status == 1 || c.status == 2) {
        EXPECT_EQ(Lines(o.err), 1) << o.all();
    }
    if (*c.absent) {
        // Two places are tried because a name may be taken from either folder. "../x.png" seen
        // from case is the temporary folder, and seen from case/out it is case itself; the picture
        // must be in neither.
        EXPECT_FALSE(fs::exists(work + "/" + c.absent)) << c.absent;
        EXPECT_FALSE(fs::exists(work + "/out/" + c.absent)) << c.absent;
    }
    if (std::string(c.row).find("list") != std::string::npos) {
        EXPECT_NE(o.out.find("velkar_01"), std::string::npos) << o.all();
    }
    if (c.verify) c.verify(work, o);
    // Whatever happened, no output is left half-written under a temporary name.
    EXPECT_TRUE(Temporaries(dir).empty()) << ::testing::PrintToString(Temporaries(dir));
    std::error_code ec;
    // The error code form keeps a failure to clean up from throwing and so from hiding the result
    // of the case.
    fs::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostInputs, ::testing::ValuesIn(kProgramCases),
                         [](const ::testing::TestParamInfo<ProgramCase>& tested) {
                             // GoogleTest allows only letters, digits and underscores in names and
                             // wants them unique. The index in front keeps two rows apart that
                             // would become the same text, so the first is named
                             // 0_1_a_skybox_face_ and so on.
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
    // Runs between a glGetError loop that clears older errors and the glGetError whose answer is
    // compared, so it should cause the expected error itself and read none.
    std::function<void(const GLServiceOps& gl, uint8_t* block)> call;
    GLenum expected;
    // The call then gets the address the block had before it was freed.
    bool freedFirst = false;
};

void PrintTo(const GlCase& c, std::ostream* os) { *os << c.name; }

// The sizes are chosen so that one thing is wrong in a row, and the rows marked as controls use a
// block to its last byte and expect no error. A guard that refused everything, or was off by one,
// would fail those.
const GlCase kGlCases[] = {
    {"a texture side above the maximum", 16,
     [](const GLServiceOps& gl, uint8_t* b) {
         // The 16-byte block is also far too small for so many texels; both reasons answer
         // GL_INVALID_VALUE.
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 33554432, 0, GL_RGB, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE},
    {"texels past the end of their block", 100,
     [](const GLServiceOps& gl, uint8_t* b) {
         // 64 * 64 texels of 3 bytes are 12288 bytes, read from a block of 100.
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE},
    {"a texture that fits its block (control)", 2 * 2 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         // 2 * 2 texels of 4 bytes are 16 bytes, exactly the size of the block.
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, b);
     },
     GL_NO_ERROR},
    {"glTexSubImage2D from null", 16,
     [](const GLServiceOps& gl, uint8_t*) {
         // glTexImage2D may be given null to make room without filling it, but glTexSubImage2D
         // needs texels to copy, so null is refused here.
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
         // 8 * 8 pixels of 4 bytes are 256 bytes, to be written into a block of 16.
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
         // The viewport is four integers, 16 bytes, so how much is written depends on the name
         // asked for, not on an argument the caller could get right.
         gl.glGetIntegerv(GL_VIEWPORT, reinterpret_cast<GLint*>(b));
     },
     GL_INVALID_VALUE},
    {"glGenTextures into null", 16, [](const GLServiceOps& gl, uint8_t*) { gl.glGenTextures(2, nullptr); },
     GL_INVALID_VALUE},
    {"glDeleteTextures from null", 16,
     [](const GLServiceOps& gl, uint8_t*) { gl.glDeleteTextures(3, nullptr); }, GL_INVALID_VALUE},
    {"glLightxv(GL_POSITION) from a 4-byte block", 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         // A light's position is four fixed-point values, 16 bytes, of which the block holds one.
         gl.glLightxv(GL_LIGHT0, GL_POSITION, reinterpret_cast<GLfixed*>(b));
     },
     GL_INVALID_VALUE},
    {"a draw from an enabled vertex array at null", 16,
     [](const GLServiceOps& gl, uint8_t*) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         // Setting the pointer to null is allowed by itself. It is the draw that is refused, with
         // GL_INVALID_OPERATION and not the GL_INVALID_VALUE of the rows about sizes.
         gl.glVertexPointer(3, GL_FIXED, 0, nullptr);
         gl.glDrawArrays(GL_TRIANGLES, 0, 3);
         // Turning the array off again does not clear the error, which stays until glGetError
         // reads it.
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_OPERATION},
    {"glDrawArrays past the end of the vertex block", 3 * 3 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         gl.glEnableClientState(GL_VERTEX_ARRAY);
         gl.glVertexPointer(3, GL_FIXED, 0, b);
         // Three fixed-point values make 12 bytes a vertex, so the 36-byte block holds 3 vertices,
         // while this draw would read 300000 * 12 = 3600000 bytes.
         gl.glDrawArrays(GL_TRIANGLES, 0, 300000);
         gl.glDisableClientState(GL_VERTEX_ARRAY);
     },
     GL_INVALID_VALUE},
    {"glDrawElements with an index past the texture coordinates' block", 64,
     [](const GLServiceOps& gl, uint8_t* b) {
         // 600 vertices leave index 500 well inside this array, so only the texture coordinates
         // can be at fault. They take 8 bytes a vertex, so the 64-byte block holds 8 of them and
         // index 500 would read at byte 4000. The largest index decides, not the count of 3.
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
         // 3 vertices of 12 bytes use the 36 bytes of the block exactly.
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
         // One pixel is 4 bytes, and 12 + 4 = 16 ends exactly at the end of the block.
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
         // The texels need 64 * 64 * 4 bytes, just what the block had, so its having been freed is
         // the only reason to refuse.
         gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, b);
     },
     GL_INVALID_VALUE, true},
    {"glReadPixels into a freed block", 64 * 64 * 4,
     [](const GLServiceOps& gl, uint8_t* b) {
         // The pointer is inside the old block, not at its start, and 100 + 256 bytes would have
         // fitted in its 16384.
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

// Opens and starts a session on the velkar_03 app without a log. A failure is recorded with its
// text and gives a null pointer, so callers must test the result. With traced set, GL calls are
// traced to the caller's file, which the caller still has to close.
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
    // Run without and with a GL trace, because tracing must not change which error the applet
    // sees.
    for (bool traced : {false, true}) {
        FILE* trace = std::tmpfile();
        auto s = StartedSkybox(traced, trace);
        ASSERT_TRUE(s);
        // glGetError does not answer 0xFFFF, so the value shows when the lambda below was left
        // early: an ASSERT in it returns from the lambda only, not from the test.
        GLenum seen = 0xFFFF, after = 0xFFFF;
        host::SessionTesting(*s).callAsModule([&] {
            void* service = nullptr;
            ASSERT_EQ(Shell_CreateInstance(host::SessionTesting(*s).shell(), ClsGLService, &service), StatusSuccess);
            const GLServiceOps& gl = *static_cast<GLService*>(service)->ops;
            // glGetError answers one recorded error a call, so the loop runs until errors from the
            // applet's own start are gone and what is seen later belongs to the tested call.
            while (gl.glGetError() != GL_NO_ERROR) {
            }
            // The block comes from the host's helpers and not from new, since the cases depend on
            // the guard knowing where a helper block begins and ends.
            auto* block = static_cast<uint8_t*>(HostHelpers().Malloc(c.blockBytes, __FILE__, __LINE__));
            // Freed either here or after the call, depending on freedFirst, so once in both cases.
            if (c.freedFirst) HostHelpers().Free(block);
            c.call(gl, block);
            seen = gl.glGetError();
            // Reading the error clears it. A second answer other than GL_NO_ERROR would mean that
            // the one call had left more than one error behind.
            after = gl.glGetError();
            if (!c.freedFirst) HostHelpers().Free(block);
            Object_Release(service);
        });
        EXPECT_EQ(seen, c.expected) << (traced ? "traced" : "untraced");
        EXPECT_EQ(after, static_cast<GLenum>(GL_NO_ERROR)) << "the error is answered once";
        // The session is stopped before the file is closed, because a traced session may write to
        // it until then.
        s->stop();
        std::fclose(trace);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, GuardedGl, ::testing::ValuesIn(kGlCases),
                         [](const ::testing::TestParamInfo<GlCase>& tested) {
                             // No index in front here, unlike the program cases, so the names must
                             // still differ once their other characters have become underscores.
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
        // Static memory, not a helper block. Its 64 bytes are the 4 * 4 texels of 4 bytes that the
        // call reads.
        static const uint8_t texels[4 * 4 * 4] = {};
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        Object_Release(service);
    });
    // Also fails when the lambda above stopped early, since the name is then still 0.
    ASSERT_NE(name, 0u);
    for (const host::HeldItem& item : s->held())
        EXPECT_NE(item.kind, host::HeldItem::Kind::GlName) << "alive, not yet left behind";
    // Ends the context. From here on the texture that was not deleted counts as left behind, and
    // held() is asked again.
    s->stop();
    std::vector<std::string> left;
    for (const host::HeldItem& item : s->held()) left.push_back(host::Describe(item));
    // Exactly one item: whatever the applet made for itself must have been given back, or it would
    // be listed beside the test's texture.
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_EQ(left[0], "GL texture " + std::to_string(name) + " (4x4)");
}

}  // namespace
