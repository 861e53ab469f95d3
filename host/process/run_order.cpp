// run_order.cpp - host side, both processes: a run order written and read back strictly.
#include "host/process/run_order.h"

#include <cstdlib>

#include "host/process/shared_region.h"

namespace host {

namespace {

// Turns a run order into lines of text and back. WriteRunOrder puts this first line, then the name
// = value settings, then plan: and the text from WriteRunPlan. ReadRunOrder walks the lines in
// turn and stops at the first one it cannot accept; the settings may come in any order, but the
// plan ends them. The first line must match exactly, so a text with another one is refused before
// any setting is read.
constexpr const char* kFirstLine = "velkar applet run 1";

const char* YesNo(bool value) { return value ? "yes" : "no"; }

bool ReadYesNo(const std::string& text, bool* value) {
    if (text != "yes" && text != "no") return false;
    *value = text == "yes";
    return true;
}

// Six characters at most, sign included, so strtol cannot overflow: "999999" passes the length
// test, "1000000" does not. Both low and high are themselves allowed.
bool ReadInt(const std::string& text, int low, int high, int* value) {
    if (text.empty() || text.size() > 6 || text[0] == '+') return false;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (*end || n < low || n > high) return false;
    *value = static_cast<int>(n);
    return true;
}

// "all", or "every" and up to four moduli of 1 to 10^9.
bool ReadPictures(const std::string& text, PictureDemand* pictures) {
    if (text == "all") {
        *pictures = PictureDemand{};
        return true;
    }
    if (text.rfind("every", 0) != 0) return false;
    // Built aside, so that a refused list leaves *pictures as it was.
    PictureDemand d;
    d.all = false;
    size_t at = 5;
    while (at < text.size()) {
        if (text[at] != ' ') return false;
        // For "every 2 30", at 5 and end 7 give "2", then at 7 and end 10 give "30". Two spaces in
        // a row give an empty number, which ReadInt refuses.
        size_t end = text.find(' ', at + 1);
        if (end == std::string::npos) end = text.size();
        int m = 0;
        if (!ReadInt(text.substr(at + 1, end - at - 1), 1, 999999, &m) || d.every.size() >= 4)
            return false;
        d.every.push_back(static_cast<uint64_t>(m));
        at = end;
    }
    *pictures = d;
    return true;
}

}  // namespace

std::string WriteRunOrder(const RunOrder& order) {
    std::string text = std::string(kFirstLine) + "\n";
    text += std::string("window = ") + YesNo(order.window) + "\n";
    text += std::string("confine = ") + YesNo(order.confine) + "\n";
    text += "shader-cache = " + order.shaderCache + "\n";
    text += "slots = " + std::to_string(order.slots) + "\n";
    text += "render-threads = " + std::to_string(order.renderThreads) + "\n";
    text += std::string("inspector = ") + YesNo(order.inspector) + "\n";
    text += "pictures = ";
    if (order.pictures.all) {
        text += "all";
    } else {
        text += "every";
        for (uint64_t m : order.pictures.every) text += " " + std::to_string(m);
    }
    text += "\n";
    // Must stay behind the settings: the reader takes everything after this line as the plan.
    text += "plan:\n";
    return text + WriteRunPlan(order.plan);
}

bool ReadRunOrder(const std::string& text, RunOrder* order, std::string* error) {
    size_t at = 0;
    int line = 0;
    auto refuse = [&](const std::string& why) {
        if (error) *error = "velkar_applet: run order line " + std::to_string(line) + ": " + why;
        return false;
    };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without its newline is refused, so a text cut off inside a setting does not
        // pass.
        if (end == std::string::npos) return refuse("no end of line");
        std::string l = text.substr(at, end - at);
        at = end + 1;
        ++line;
        if (line == 1) {
            if (l != kFirstLine) return refuse("not a run order");
            continue;
        }
        // The only way to succeed, and then only if ReadRunPlan does. A setting that was not named
        // keeps the value order came with.
        if (l == "plan:") return ReadRunPlan(text.substr(at), "the run's plan", &order->plan, error);
        size_t eq = l.find(" = ");
        if (eq == std::string::npos) return refuse("no name = value");
        // Split at the first " = ", so a value may hold another one. A repeated name overwrites
        // the earlier value.
        std::string name = l.substr(0, eq), value = l.substr(eq + 3);
        bool ok = true;
        if (name == "window")
            ok = ReadYesNo(value, &order->window);
        else if (name == "confine")
            ok = ReadYesNo(value, &order->confine);
        else if (name == "inspector")
            ok = ReadYesNo(value, &order->inspector);
        else if (name == "shader-cache")
            order->shaderCache = value;
        else if (name == "slots")
            ok = ReadInt(value, 1, kMaxFrameSlots, &order->slots);
        else if (name == "pictures")
            ok = ReadPictures(value, &order->pictures);
        else if (name == "render-threads")
            ok = ReadInt(value, -1, 64, &order->renderThreads);
        else
            return refuse("unknown name " + name);
        if (!ok) return refuse("a bad value for " + name);
    }
    return refuse("no plan");
}

}  // namespace host
