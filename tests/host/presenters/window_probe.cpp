// window_probe.cpp - test side: an X client that runs a program and looks at its window from
// outside, as a user would see it (used by the window tests under Xvfb).
//
//   window_probe [--timeout S] [--log FILE] STEP... -- PROGRAM ARGS...
//
// Starts PROGRAM, then runs the steps in order, printing one line per step on standard output:
//   title=PREFIX     wait for a shown top-level window whose title starts with PREFIX; it becomes
//                    the window the next steps look at ("title TEXT")
//   name=TEXT        the same for a title that is exactly TEXT
//   ends=TEXT        wait until the chosen window's title ends with TEXT ("ends TITLE")
//   size             "size W H" of that window
//   color=R,G,B,TOL  wait until every pixel of the window is within TOL of R,G,B ("color ok")
//   pixel=X,Y        "pixel X Y R G B" of the window's pixel at X,Y
//   at=X,Y,R,G,B,TOL wait until the pixel at X,Y is within TOL of R,G,B ("at ok")
//   varied=X,N       wait until the window's columns from X on hold more than N distinct
//                    colours, e.g. panels whose text has been drawn ("varied ok")
//   shot=FILE        write what the window shows as a PNG ("shot FILE")
//   key=KEYSYM       press and release a key (X keysym name, e.g. Return) through XTEST
//   down=KEYSYM      press a key and keep it down; up=KEYSYM lets it go
//   click=X,Y        move the pointer to X,Y of the window and click its left button (XTEST)
//   close            ask the window to close, as a window manager's close button does
//   exit             wait for PROGRAM to end ("exit STATUS", 128+N for a signal N)
//   signal=NAME      send PROGRAM the signal TERM, INT or HUP ("signal NAME")
//   sends            "sends N": how many SendEvent requests other X clients (PROGRAM) made to the
//                    windows the title steps chose, from PROGRAM's start until now (X RECORD;
//                    after exit, every request PROGRAM made); one "sent FROM TO" line for each
//   said=TEXT        wait until PROGRAM's output (--log FILE) holds TEXT ("said ok"): what it
//                    printed has reached the file while it still runs
//   sleep=MS         let MS milliseconds pass (for looking by hand; the tests wait for states)
//   replace=FROM,TO  write a copy of file FROM beside TO and rename it over TO, as a build that
//                    writes a new file does ("replaced TO")
//   rewrite=FROM,TO,N  truncate TO and write the first N bytes of FROM into it in place (all of
//                    it when N is "all"), as a link step that rewrites its output does
//                    ("rewrote N TO")
// A wait that runs past the timeout (default 30 s) prints "timeout STEP", ends PROGRAM and
// makes the probe exit 1; that limit only keeps a broken run from hanging the test suite.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

int gXErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++gXErrors;  // a window that went away between two requests: try again later
    return 0;
}

using Clock = std::chrono::steady_clock;

struct Probe {
    Display* dpy = nullptr;
    Window current = 0;
    pid_t child = -1;
    int childStatus = -1;
    double timeoutS = 30;
    std::vector<Window> chosen;  // every window a title step chose

    // SendEvent requests as the X server carries them out, seen through X RECORD on a
    // connection of their own (a recording connection is used for nothing else).
    struct Sent {
        XID client;  // the sending connection's resource id base
        Window to;
    };
    Display* recordData = nullptr;
    XRecordContext recordContext = 0;
    bool recordStarted = false, recordEnded = false;
    std::vector<Sent> sent;

    bool expired(Clock::time_point start) const {
        return std::chrono::duration<double>(Clock::now() - start).count() > timeoutS;
    }
    void pause(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (recordData) XRecordProcessReplies(recordData);
    }

    static void OnRecord(XPointer closure, XRecordInterceptData* data) {
        Probe* probe = reinterpret_cast<Probe*>(closure);
        if (data->category == XRecordStartOfData) probe->recordStarted = true;
        if (data->category == XRecordEndOfData) probe->recordEnded = true;
        if (data->category == XRecordFromClient && data->data && data->data_len >= 2 &&
            data->data[0] == X_SendEvent) {
            uint32_t to = 0;
            std::memcpy(&to, data->data + 4, sizeof to);  // xSendEventReq.destination
            probe->sent.push_back(Sent{data->id_base, static_cast<Window>(to)});
        }
        XRecordFreeData(data);
    }

    // Before PROGRAM starts: every client's SendEvent requests from now on.
    bool startRecording() {
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(dpy, &major, &minor)) return false;
        recordData = XOpenDisplay(nullptr);
        XRecordRange* range = XRecordAllocRange();
        if (!recordData || !range) {
            if (range) XFree(range);
            return false;
        }
        range->core_requests.first = range->core_requests.last = X_SendEvent;
        XRecordClientSpec clients = XRecordAllClients;
        recordContext = XRecordCreateContext(dpy, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(dpy, False);
        if (!recordContext || !XRecordEnableContextAsync(recordData, recordContext, OnRecord,
                                                         reinterpret_cast<XPointer>(this)))
            return false;
        XFlush(recordData);
        auto start = Clock::now();
        while (!recordStarted && !expired(start)) pause(5);
        return recordStarted;
    }

    std::string title(Window w) {
        std::string result;
        Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
        Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data && type == utf8) {
            result.assign(reinterpret_cast<char*>(data), count);
        } else {
            char* name = nullptr;
            if (XFetchName(dpy, w, &name) && name) result = name;
            if (name) XFree(name);
        }
        if (data) XFree(data);
        return result;
    }

    bool viewable(Window w) {
        XWindowAttributes a;
        int before = gXErrors;
        if (!XGetWindowAttributes(dpy, w, &a) || gXErrors != before) return false;
        return a.map_state == IsViewable;
    }

    Window find(const std::string& prefix, bool exact, std::string* found) {
        Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
        unsigned n = 0;
        Window hit = 0;
        if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
        for (unsigned i = 0; i < n && !hit; ++i) {
            if (!viewable(children[i])) continue;
            std::string t = title(children[i]);
            if (exact ? t == prefix : t.compare(0, prefix.size(), prefix) == 0) {
                hit = children[i];
                *found = t;
            }
        }
        if (children) XFree(children);
        return hit;
    }

    XImage* grab(int* w, int* h) {
        XWindowAttributes a;
        int before = gXErrors;
        if (!current || !XGetWindowAttributes(dpy, current, &a) || gXErrors != before)
            return nullptr;
        XImage* image = XGetImage(dpy, current, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        XSync(dpy, False);
        if (!image || gXErrors != before) {
            if (image) XDestroyImage(image);
            return nullptr;
        }
        *w = a.width;
        *h = a.height;
        return image;
    }

    static void rgb(XImage* image, int x, int y, int out[3]) {
        unsigned long p = XGetPixel(image, x, y);
        auto channel = [&](unsigned long mask) {
            if (!mask) return 0;
            int shift = 0;
            while (!(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<int>(((p >> shift) & mask) * 255 / mask);
        };
        out[0] = channel(image->red_mask);
        out[1] = channel(image->green_mask);
        out[2] = channel(image->blue_mask);
    }

    bool stepTitle(const std::string& prefix, bool exact) {
        auto start = Clock::now();
        std::string found;
        while (!expired(start)) {
            if (Window w = find(prefix, exact, &found)) {
                current = w;
                if (std::find(chosen.begin(), chosen.end(), w) == chosen.end()) chosen.push_back(w);
                std::printf("title %s\n", found.c_str());
                return true;
            }
            if (childEnded()) break;
            pause(20);
        }
        std::printf("timeout %s=%s\n", exact ? "name" : "title", prefix.c_str());
        return false;
    }

    // Wait until the chosen window's title ends with suffix ("ends TITLE").
    bool stepTitleEnd(const std::string& suffix) {
        auto start = Clock::now();
        std::string t;
        while (!expired(start) && current) {
            t = title(current);
            if (t.size() >= suffix.size() &&
                t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0) {
                std::printf("ends %s\n", t.c_str());
                return true;
            }
            if (childEnded()) break;
            pause(20);
        }
        std::printf("timeout ends=%s (title %s)\n", suffix.c_str(), t.c_str());
        return false;
    }

    bool stepColor(const std::string& spec) {
        int want[4] = {0, 0, 0, 0};
        if (std::sscanf(spec.c_str(), "%d,%d,%d,%d", &want[0], &want[1], &want[2], &want[3]) != 4) {
            std::printf("bad color=%s\n", spec.c_str());
            return false;
        }
        auto start = Clock::now();
        int seen[3] = {-1, -1, -1}, mismatches = -1;
        while (!expired(start)) {
            int w = 0, h = 0;
            if (XImage* image = grab(&w, &h)) {
                mismatches = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        int c[3];
                        rgb(image, x, y, c);
                        bool off = false;
                        for (int i = 0; i < 3; ++i) off = off || std::abs(c[i] - want[i]) > want[3];
                        if (off) {
                            if (!mismatches) std::memcpy(seen, c, sizeof seen);
                            ++mismatches;
                        }
                    }
                XDestroyImage(image);
                if (mismatches == 0) {
                    std::printf("color ok\n");
                    return true;
                }
            }
            if (childEnded()) break;
            pause(20);
        }
        std::printf("timeout color=%s (%d pixels off, e.g. %d,%d,%d)\n", spec.c_str(), mismatches,
                    seen[0], seen[1], seen[2]);
        return false;
    }

    bool stepPixel(const std::string& spec) {
        int x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(spec.c_str(), "%d,%d", &x, &y) != 2) return false;
        XImage* image = grab(&w, &h);
        if (!image || x < 0 || y < 0 || x >= w || y >= h) {
            if (image) XDestroyImage(image);
            std::printf("no pixel %d %d\n", x, y);
            return false;
        }
        int c[3];
        rgb(image, x, y, c);
        XDestroyImage(image);
        std::printf("pixel %d %d %d %d %d\n", x, y, c[0], c[1], c[2]);
        return true;
    }

    bool stepAt(const std::string& spec) {
        int x = 0, y = 0, want[4] = {0, 0, 0, 0};
        if (std::sscanf(spec.c_str(), "%d,%d,%d,%d,%d,%d", &x, &y, &want[0], &want[1], &want[2],
                        &want[3]) != 6) {
            std::printf("bad at=%s\n", spec.c_str());
            return false;
        }
        auto start = Clock::now();
        int c[3] = {-1, -1, -1};
        while (!expired(start)) {
            int w = 0, h = 0;
            if (XImage* image = grab(&w, &h)) {
                bool inside = x >= 0 && y >= 0 && x < w && y < h;
                if (inside) rgb(image, x, y, c);
                XDestroyImage(image);
                if (inside && std::abs(c[0] - want[0]) <= want[3] &&
                    std::abs(c[1] - want[1]) <= want[3] && std::abs(c[2] - want[2]) <= want[3]) {
                    std::printf("at ok\n");
                    return true;
                }
            }
            if (childEnded()) break;
            pause(20);
        }
        std::printf("timeout at=%s (seen %d,%d,%d)\n", spec.c_str(), c[0], c[1], c[2]);
        return false;
    }

    bool stepVaried(const std::string& spec) {
        int x0 = 0;
        size_t want = 0;
        if (std::sscanf(spec.c_str(), "%d,%zu", &x0, &want) != 2) {
            std::printf("bad varied=%s\n", spec.c_str());
            return false;
        }
        auto start = Clock::now();
        size_t seen = 0;
        while (!expired(start)) {
            int w = 0, h = 0;
            if (XImage* image = grab(&w, &h)) {
                std::set<int> colours;
                int c[3];
                for (int y = 0; y < h; ++y)
                    for (int x = std::max(x0, 0); x < w; ++x) {
                        rgb(image, x, y, c);
                        colours.insert(c[0] << 16 | c[1] << 8 | c[2]);
                    }
                XDestroyImage(image);
                seen = colours.size();
                if (seen > want) {
                    std::printf("varied ok\n");
                    return true;
                }
            }
            if (childEnded()) break;
            pause(20);
        }
        std::printf("timeout varied=%s (seen %zu)\n", spec.c_str(), seen);
        return false;
    }

    bool stepSize() {
        XWindowAttributes a;
        if (!current || !XGetWindowAttributes(dpy, current, &a)) return false;
        std::printf("size %d %d\n", a.width, a.height);
        return true;
    }

    bool stepShot(const std::string& file) {
        int w = 0, h = 0;
        XImage* image = grab(&w, &h);
        if (!image) {
            std::printf("no shot %s\n", file.c_str());
            return false;
        }
        std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int c[3];
                rgb(image, x, y, c);
                for (int i = 0; i < 3; ++i)
                    rows[(static_cast<size_t>(y) * w + x) * 3 + i] =
                        static_cast<unsigned char>(c[i]);
            }
        XDestroyImage(image);
        png_image out;
        std::memset(&out, 0, sizeof out);
        out.version = PNG_IMAGE_VERSION;
        out.width = static_cast<png_uint_32>(w);
        out.height = static_cast<png_uint_32>(h);
        out.format = PNG_FORMAT_RGB;
        if (!png_image_write_to_file(&out, file.c_str(), 0, rows.data(), w * 3, nullptr)) {
            std::printf("no shot %s\n", file.c_str());
            return false;
        }
        std::printf("shot %s\n", file.c_str());
        return true;
    }

    // press: true down and up, else only down (pressDown) or only up (!pressDown).
    bool stepKey(const std::string& name, bool press = true, bool pressDown = true) {
        KeySym sym = XStringToKeysym(name.c_str());
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (!code || !current) {
            std::printf("bad key=%s\n", name.c_str());
            return false;
        }
        // No window manager under Xvfb: give the window the focus and the pointer by hand.
        XSetInputFocus(dpy, current, RevertToParent, CurrentTime);
        XWarpPointer(dpy, None, current, 0, 0, 0, 0, 10, 10);
        XSync(dpy, False);
        pause(30);
        if (press || pressDown) {
            XTestFakeKeyEvent(dpy, code, True, CurrentTime);
            XSync(dpy, False);
        }
        if (press) pause(30);
        if (press || !pressDown) {
            XTestFakeKeyEvent(dpy, code, False, CurrentTime);
            XSync(dpy, False);
        }
        std::printf("%s %s\n", press ? "key" : pressDown ? "down" : "up", name.c_str());
        return true;
    }

    bool stepClick(const std::string& spec) {
        int x = 0, y = 0;
        if (std::sscanf(spec.c_str(), "%d,%d", &x, &y) != 2 || !current) {
            std::printf("bad click=%s\n", spec.c_str());
            return false;
        }
        XSetInputFocus(dpy, current, RevertToParent, CurrentTime);
        XWarpPointer(dpy, None, current, 0, 0, 0, 0, x, y);
        XSync(dpy, False);
        pause(60);  // the program sees the pointer there before the button goes down
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        pause(60);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XSync(dpy, False);
        std::printf("click %d %d\n", x, y);
        return true;
    }

    bool stepClose() {
        if (!current) return false;
        XEvent e;
        std::memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = current;
        e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, current, False, NoEventMask, &e);
        XSync(dpy, False);
        std::printf("close\n");
        return true;
    }

    bool stepSends() {
        if (!recordData) {
            std::printf("no RECORD\n");
            return false;
        }
        if (!recordEnded) {
            // The server ends the recording after every request it carried out before the
            // disable, so what PROGRAM sent before now is all in by the end of data.
            XRecordDisableContext(dpy, recordContext);
            XSync(dpy, False);
            auto start = Clock::now();
            while (!recordEnded && !expired(start)) pause(5);
            if (!recordEnded) {
                std::printf("timeout sends\n");
                return false;
            }
        }
        // This connection's own requests (close) are not PROGRAM's.
        XID own = XAllocID(dpy) & XRecordIdBaseMask(dpy);
        int count = 0;
        for (const Sent& s : sent) {
            if (s.client == own || std::find(chosen.begin(), chosen.end(), s.to) == chosen.end())
                continue;
            std::printf("sent 0x%lx 0x%lx\n", static_cast<unsigned long>(s.client),
                        static_cast<unsigned long>(s.to));
            ++count;
        }
        std::printf("sends %d\n", count);
        return true;
    }

    bool childEnded() {
        if (child < 0) return true;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            childStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            child = -1;
            return true;
        }
        return false;
    }

    bool stepSaid(const char* log, const std::string& text) {
        auto start = Clock::now();
        while (!expired(start)) {
            std::string held;
            if (FILE* f = log ? std::fopen(log, "rb") : nullptr) {
                char buffer[4096];
                for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                    held.append(buffer, n);
                std::fclose(f);
            }
            if (held.find(text) != std::string::npos) {
                std::printf("said ok\n");
                return true;
            }
            pause(20);
        }
        std::printf("timeout said=%s\n", text.c_str());
        return false;
    }

    // The file tools of a build, for a watching PROGRAM.
    static bool ReadWhole(const std::string& path, std::string* bytes) {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->append(buffer, n);
        std::fclose(f);
        return true;
    }
    bool stepReplace(const std::string& arg) {
        size_t comma = arg.find(',');
        std::string from = arg.substr(0, comma), to = arg.substr(comma + 1), bytes;
        std::string temporary = to + ".building";
        FILE* out = comma == std::string::npos || !ReadWhole(from, &bytes)
                        ? nullptr
                        : std::fopen(temporary.c_str(), "wb");
        bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (out) ok = std::fclose(out) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), to.c_str()) == 0;
        std::printf(ok ? "replaced %s\n" : "cannot replace %s\n", to.c_str());
        return ok;
    }
    bool stepRewrite(const std::string& arg) {
        size_t a = arg.find(','), b = a == std::string::npos ? a : arg.find(',', a + 1);
        std::string bytes;
        if (b == std::string::npos || !ReadWhole(arg.substr(0, a), &bytes)) {
            std::printf("cannot rewrite %s\n", arg.c_str());
            return false;
        }
        std::string to = arg.substr(a + 1, b - a - 1), count = arg.substr(b + 1);
        size_t n = count == "all" ? bytes.size() : std::min<size_t>(std::strtoul(count.c_str(), nullptr, 10), bytes.size());
        FILE* out = std::fopen(to.c_str(), "r+b");
        bool ok = out && ftruncate(fileno(out), 0) == 0 && std::fwrite(bytes.data(), 1, n, out) == n;
        if (out) ok = std::fclose(out) == 0 && ok;
        std::printf(ok ? "rewrote %s %s\n" : "cannot rewrite %s %s\n", count.c_str(), to.c_str());
        return ok;
    }

    bool stepExit() {
        auto start = Clock::now();
        while (!expired(start)) {
            if (childEnded()) {
                std::printf("exit %d\n", childStatus);
                return true;
            }
            pause(20);
        }
        std::printf("timeout exit\n");
        return false;
    }

    bool stepSignal(const std::string& name) {
        int sig = name == "TERM" ? SIGTERM : name == "INT" ? SIGINT : name == "HUP" ? SIGHUP : 0;
        if (!sig || child < 0) return false;
        kill(child, sig);
        std::printf("signal %s\n", name.c_str());
        return true;
    }

    void endChild() {
        if (child < 0) return;
        kill(child, SIGTERM);
        for (int i = 0; i < 100 && !childEnded(); ++i) pause(20);
        if (child >= 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            child = -1;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    Probe probe;
    std::vector<std::string> steps;
    const char* log = nullptr;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            probe.timeoutS = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log = argv[++i];
        else
            steps.push_back(argv[i]);
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: window_probe [--timeout S] [--log FILE] STEP... -- PROGRAM ARGS...\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    probe.dpy = XOpenDisplay(nullptr);
    if (!probe.dpy) {
        std::printf("no display\n");
        return 1;
    }
    XSetErrorHandler(CountXError);
    int event, error, major, minor;
    if (!XTestQueryExtension(probe.dpy, &event, &error, &major, &minor)) {
        std::printf("no XTEST\n");
        return 1;
    }

    bool sends = std::find(steps.begin(), steps.end(), "sends") != steps.end();
    if (sends && !probe.startRecording()) {
        std::printf("no RECORD\n");
        return 1;
    }

    probe.child = fork();
    if (probe.child == 0) {
        if (log) {
            int fd = open(log, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        execvp(argv[i + 1], argv + i + 1);
        std::perror("window_probe: exec");
        _exit(127);
    }
    bool ok = probe.child > 0;
    for (const std::string& step : steps) {
        if (!ok) break;
        size_t eq = step.find('=');
        std::string name = step.substr(0, eq),
                    arg = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (name == "title")
            ok = probe.stepTitle(arg, false);
        else if (name == "name")
            ok = probe.stepTitle(arg, true);
        else if (name == "ends")
            ok = probe.stepTitleEnd(arg);
        else if (name == "pixel")
            ok = probe.stepPixel(arg);
        else if (name == "at")
            ok = probe.stepAt(arg);
        else if (name == "varied")
            ok = probe.stepVaried(arg);
        else if (name == "size")
            ok = probe.stepSize();
        else if (name == "color")
            ok = probe.stepColor(arg);
        else if (name == "shot")
            ok = probe.stepShot(arg);
        else if (name == "key")
            ok = probe.stepKey(arg);
        else if (name == "down")
            ok = probe.stepKey(arg, false, true);
        else if (name == "up")
            ok = probe.stepKey(arg, false, false);
        else if (name == "click")
            ok = probe.stepClick(arg);
        else if (name == "close")
            ok = probe.stepClose();
        else if (name == "exit")
            ok = probe.stepExit();
        else if (name == "signal")
            ok = probe.stepSignal(arg);
        else if (name == "sends")
            ok = probe.stepSends();
        else if (name == "said")
            ok = probe.stepSaid(log, arg);
        else if (name == "sleep")
            probe.pause(std::atoi(arg.c_str()));
        else if (name == "replace")
            ok = probe.stepReplace(arg);
        else if (name == "rewrite")
            ok = probe.stepRewrite(arg);
        else {
            std::printf("bad step %s\n", step.c_str());
            ok = false;
        }
    }
    probe.endChild();
    if (probe.recordContext) XRecordFreeContext(probe.dpy, probe.recordContext);
    if (probe.recordData) XCloseDisplay(probe.recordData);
    XCloseDisplay(probe.dpy);
    return ok ? 0 : 1;
}
