// app_match.cpp - host side: case-blind app names and titles, and the near misses of a typo.
#include "host/program/app_match.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

// Matches what a person typed against app names and titles, both sides lowered first.
// AppByNameOrTitle wants an exact match and a single app; DidYouMean uses the looser Close and
// lists the apps that pass, in the order given.
std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char can hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Letters to insert, delete or change to turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the distance table: after round i, row[j] is the distance from a's first i
    // letters to b's first j.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, as the next column's diagonal.
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool Close(const std::string& typed, const std::string& known) {
    // One typed letter is a single deletion away from an empty name and would match it.
    if (known.empty()) return false;
    if (typed.size() >= 3 && known.find(typed) != std::string::npos) return true;
    // One edit up to 7 letters, two from 8 on: "trangle" (7) is one insertion from "triangle" and
    // passes.
    size_t allowed = std::min<size_t>(2, std::max<size_t>(1, typed.size() / 4));
    return EditDistance(typed, known) <= allowed;
}

}  // namespace

std::optional<AppFolder> AppByNameOrTitle(const std::string& typed,
                                          const std::vector<AppFolder>& apps) {
    std::string want = Lower(typed);
    const AppFolder* found = nullptr;
    for (const AppFolder& app : apps) {
        // An app whose name and title both match counts once.
        if (Lower(app.name) != want && Lower(app.title) != want) continue;
        if (found) return std::nullopt;  // two apps answer to it: let the person choose
        found = &app;
    }
    if (!found) return std::nullopt;
    return *found;
}

std::string DidYouMean(const std::string& typed, const std::vector<AppFolder>& apps) {
    std::string want = Lower(typed), names;
    for (const AppFolder& app : apps) {
        if (!Close(want, Lower(app.name)) && !Close(want, Lower(app.title))) continue;
        names += names.empty() ? "" : " or ";
        names += app.name + (app.title != app.name ? " (" + app.title + ")" : "");
    }
    return names.empty() ? "" : "did you mean " + names + "?";
}

}  // namespace host
