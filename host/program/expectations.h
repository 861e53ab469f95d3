// expectations.h - host side: golden pictures. A run's pictures compared with expected PNGs of
// the same names (--expect DIR), or written as the new expectations (--update-expect).
//
// A difference leaves the actual picture in the out folder with a diff image beside it
// (NAME.diff.png: differing pixels red over the expected picture dimmed to grey).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Exit status of a run whose pictures differ from their expectations, or have none.
constexpr int kExitPicturesDiffer = 4;

struct PictureCheck {
    std::string name;      // the file name, the same in the out folder and in dir
    std::string actual;    // the picture the run wrote
    std::string expected;  // dir/name
    bool passed = false;
    std::string message;   // one line; for a failure, what differs and the files to look at
    std::string diff;      // the diff image, when one was written
    size_t differing = 0;  // pixels past the tolerance
};

// A rectangle of a picture left out of its comparison (a clock, a random star field), in the
// picture's pixels; picture names the one file it applies to, or is empty for every picture.
struct PictureMask {
    int x = 0, y = 0, width = 0, height = 0;
    std::string picture;
};

// The pictures a run is judged by: its shots and periodic frames (written, in the order they
// came, except finalPicture); only when there are none, finalPicture, the last frame.
std::vector<std::string> PicturesToCheck(const std::vector<std::string>& shots,
                                         const std::vector<std::string>& written,
                                         const std::string& finalPicture);

// Compare one picture with its expectation (exact, or within tolerance per channel), leaving out
// the pixels under masks that apply to it. On a difference, writes actual's diff image beside it
// (masked pixels dark blue).
PictureCheck ComparePicture(const std::string& actual, const std::string& expectedDir,
                            int tolerance, const std::vector<PictureMask>& masks = {});

// Copy actual into expectedDir under its own name (the folder is made if needed).
PictureCheck UpdatePicture(const std::string& actual, const std::string& expectedDir);

}  // namespace host
