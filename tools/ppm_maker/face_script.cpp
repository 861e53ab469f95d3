// face_script.cpp - build-time tool: reading a face source and painting its commands.
#include "face_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace ppm_maker {

namespace {

// Runs a face source as a list of commands, painting each one as soon as its line is read. runFile
// loads a file, runText cuts it into lines, and runLine splits a line into words and carries out
// the command; an include goes back to runFile on the same object. Included files therefore share
// the colours and the canvas with the file that names them. The size has to come before the first
// drawing command. The first error stops the run and leaves its place and reason in error_.
constexpr int kMaxSide = 4096;
constexpr int kMaxIncludeDepth = 8;

// A colour word: '#' and six hex digits, then a blank or the end of the line.
bool ColourWordAt(const std::string& line, size_t i) {
    // "#336699" followed by a blank is a colour, while "# note" and "#3366991" are not and so
    // begin a comment. A comment that opens with six hex letters, such as "#decade", counts as a
    // colour.
    if (line.size() < i + 7) return false;
    for (size_t k = i + 1; k < i + 7; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(line[k]))) return false;
    return line.size() == i + 7 || line[i + 7] == ' ' || line[i + 7] == '\t' || line[i + 7] == '\r';
}

// Words split at blanks; "..." is one word (without its quotes); a '#' that starts a word and
// is not a #RRGGBB colour starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#' && !ColourWordAt(line, i)) {
            break;
        } else if (c == '"') {
            // The text is taken as it stands, without escapes, so it cannot contain a quote. ""
            // gives an empty word, which is why the code behind this has to expect one.
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool Number(const std::string& word, double& out) {
    // strtod on an empty word would stop at once on the ending '\0' and look like a success. This
    // also makes PointWord refuse "3,".
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return *end == '\0';
}

// Goes through a double, so "3.0" and "1e2" are accepted as 3 and 100, while "2.5" is refused.
bool Integer(const std::string& word, int& out) {
    double d = 0;
    if (!Number(word, d) || d != static_cast<int>(d)) return false;
    out = static_cast<int>(d);
    return true;
}

bool PointWord(const std::string& word, Point& out) {
    size_t comma = word.find(',');
    return comma != std::string::npos && Number(word.substr(0, comma), out.x) &&
           Number(word.substr(comma + 1), out.y);
}

// Keeps the slash so that a file name can be appended directly: "faces/up.txt" gives "faces/", and
// a bare name gives an empty string.
std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::optional<Rgb> FaceScript::colour(const std::string& word) const {
    if (word.size() == 7 && word[0] == '#') {
        char* end = nullptr;
        unsigned long v = std::strtoul(word.c_str() + 1, &end, 16);
        if (*end != '\0') return std::nullopt;
        // Each cast keeps the low 8 bits: 0x336699 shifted by 16, 8 and 0 gives 33, 66 and 99.
        return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                   static_cast<uint8_t>(v)};
    }
    auto it = colours_.find(word);
    if (it == colours_.end()) return std::nullopt;
    return it->second;
}

bool FaceScript::fail(const std::string& name, int line, const std::string& what) {
    error_ = name + ":" + std::to_string(line) + ": " + what;
    return false;
}

bool FaceScript::runFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = path + ": cannot read the file";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return runText(text.str(), path);
}

bool FaceScript::runText(const std::string& source, const std::string& name) {
    std::istringstream lines(source);
    std::string line;
    // Counted afresh for each source, so a message gives the line within the file it names.
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!runLine(line, name, number)) return false;
    }
    return true;
}

bool FaceScript::runLine(const std::string& line, const std::string& name, int n) {
    std::vector<std::string> w;
    if (!SplitWords(line, w)) return fail(name, n, "a text without its closing quote");
    if (w.empty()) return true;
    const std::string& command = w[0];
    const size_t args = w.size() - 1;

    if (command == "colour") {
        if (args != 2) return fail(name, n, "colour takes a name and #RRGGBB");
        auto c = colour(w[2]);
        // A name may not begin with '#', or it could be mistaken for a literal colour. The value
        // may itself be an earlier name; its colour is copied, so redefining that name later does
        // not change this one.
        if (!c || w[1].empty() || w[1][0] == '#') return fail(name, n, "bad colour definition");
        colours_[w[1]] = *c;
        return true;
    }
    if (command == "include") {
        if (args != 1) return fail(name, n, "include takes one file name");
        // Without this limit a file that includes itself would recurse until the stack runs out.
        if (depth_ >= kMaxIncludeDepth) return fail(name, n, "includes nested too deeply");
        ++depth_;
        // The name is looked up beside the including file, not in the working directory. On
        // failure error_ already names the line in the included file, so fail() is not called over
        // it.
        bool ok = runFile(Directory(name) + w[1]);
        --depth_;
        return ok;
    }
    if (command == "size") {
        int width = 0, height = 0;
        if (args != 2 || !Integer(w[1], width) || !Integer(w[2], height) || width < 1 ||
            height < 1 || width > kMaxSide || height > kMaxSide)
            return fail(name, n, "size takes a width and a height from 1 to 4096");
        // The canvas outlives an include, so a size given in an included file counts here too.
        if (canvas_) return fail(name, n, "the size is given twice");
        canvas_ = std::make_unique<Canvas>(width, height);
        return true;
    }

    // Every other command draws.
    if (!canvas_) return fail(name, n, command + " before the size");
    Canvas& canvas = *canvas_;
    // Leaves out unchanged when the word is neither a literal nor a known name.
    auto needColour = [&](const std::string& word, Rgb& out) {
        auto c = colour(word);
        if (c) out = *c;
        return c.has_value();
    };

    if (command == "fill") {
        Rgb c;
        if (args != 1 || !needColour(w[1], c)) return fail(name, n, "fill takes a colour");
        canvas.fill(c);
    } else if (command == "gradient") {
        int y0 = 0, y1 = 0;
        Rgb top, bottom;
        // Reversed rows would paint nothing, so they are reported as an error instead.
        if (args != 4 || !Integer(w[1], y0) || !Integer(w[2], y1) || y1 < y0 ||
            !needColour(w[3], top) || !needColour(w[4], bottom))
            return fail(name, n, "gradient takes rows Y0 <= Y1 and two colours");
        canvas.gradient(y0, y1, top, bottom);
    } else if (command == "rect") {
        int x = 0, y = 0, rw = 0, rh = 0;
        Rgb c;
        if (args != 5 || !Integer(w[1], x) || !Integer(w[2], y) || !Integer(w[3], rw) ||
            !Integer(w[4], rh) || !needColour(w[5], c))
            return fail(name, n, "rect takes X Y W H and a colour");
        canvas.rect(x, y, rw, rh, c);
    } else if (command == "disc") {
        double cx = 0, cy = 0, r = 0;
        Rgb c;
        if (args != 4 || !Number(w[1], cx) || !Number(w[2], cy) || !Number(w[3], r) ||
            !needColour(w[4], c))
            return fail(name, n, "disc takes CX CY R and a colour");
        canvas.paint(raster::Circle(cx, cy, r), 1, c);  // pixel centres: a hard edge
    } else if (command == "polygon") {
        Rgb c;
        if (args < 4 || !needColour(w[1], c))
            return fail(name, n, "polygon takes a colour and at least three X,Y points");
        // w[0] is the command and w[1] the colour, so the points start at w[2]: four arguments
        // make three points. They are all read before anything is painted.
        std::vector<Point> points(args - 1);
        for (size_t i = 0; i < points.size(); ++i)
            if (!PointWord(w[i + 2], points[i])) return fail(name, n, "bad point " + w[i + 2]);
        canvas.polygon(points, c);
    } else if (command == "text") {
        double cx = 0, cy = 0;
        int size = 0, turns = 0;
        Rgb c, outline;
        bool hasOutline = false;
        if (args < 5 || !Number(w[1], cx) || !Number(w[2], cy) || !Integer(w[3], size) ||
            size < 1 || !needColour(w[4], c))
            return fail(name, n, "text takes CX CY SIZE, a colour and a \"text\"");
        // The fixed arguments end with the text in w[5]; from there on, options come as a name and
        // a value. If one is repeated, the last value holds.
        for (size_t i = 6; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) return fail(name, n, w[i] + " needs a value");
            if (w[i] == "outline" && needColour(w[i + 1], outline)) {
                hasOutline = true;
            } else if (!(w[i] == "turn" && Integer(w[i + 1], turns))) {
                return fail(name, n, "unknown text option " + w[i] + " " + w[i + 1]);
            }
        }
        // Asked for only here, so a source without text commands runs without a font.
        if (!text_) return fail(name, n, "text needs a font (--font)");
        Mask mask = text_->render(w[5], size, turns);
        if (!text_->error().empty()) return fail(name, n, text_->error());
        // Centres the mask on cx: with cx = 100, a width of 31 gives 100 - 15.5 + 0.5 = 85.
        const int x = static_cast<int>(cx - mask.width / 2.0 + 0.5);
        const int y = static_cast<int>(cy - mask.height / 2.0 + 0.5);
        if (hasOutline) {
            // Size 40 gives a rim of 2 pixels and size 10 still gets 1. The mask is stamped at
            // each offset around the middle, 24 times for r = 2, and the text goes on last so that
            // it covers the rim.
            const int r = std::max(1, size / 16);  // a dark rim keeps the label readable
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (dx || dy) canvas.blend(mask, x + dx, y + dy, outline);
        }
        canvas.blend(mask, x, y, c);
    } else {
        return fail(name, n, "unknown command " + command);
    }
    return true;
}

}  // namespace ppm_maker
