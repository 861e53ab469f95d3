// expectations.cpp - host side: comparing a run's PNG pictures with expected ones, diff images.
#include "host/program/expectations.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/presenters/png_writer.h"
#include "host/session/run_limits.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Judges a run's pictures against PNGs of the same file names in another folder, or copies them
// there as the new expectations. PicturesToCheck picks the files, and ComparePicture or
// UpdatePicture then handles one file and reports through a PictureCheck, whose passed stays false
// until the work has succeeded. ComparePicture marks each pixel as same, masked or differing, and
// WriteDiff turns the same marks into the diff image, which DiffPath places beside the actual
// picture: out/start.png gives out/start.diff.png.
std::string DiffPath(const std::string& actual) {
    fs::path p(actual);
    return (p.parent_path() / (p.stem().string() + ".diff.png")).string();
}

std::string Size(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Differing pixels red, the others the expected picture as a dim grey; as a 32-bit screen.
enum class Pixel : uint8_t { Same, Differs, Masked };

// expected holds three bytes a pixel and differs one mark a pixel, both for w x h pixels in row
// order.
bool WriteDiff(const std::string& path, int w, int h, const std::vector<uint8_t>& expected,
               const std::vector<Pixel>& differs, std::string* error) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (differs[i] != Pixel::Same) {
            pixels[i] = differs[i] == Pixel::Differs ? 0x00FF0000 : 0x00000060;
            continue;
        }
        const uint8_t* p = &expected[i * 3];
        // The weights add up to 100, so the sum is a brightness of 0 to 255; a third of it plus 32
        // gives 32 for black and 117 for white, dim enough for the red to stand out.
        uint32_t grey = (p[0] * 30u + p[1] * 59u + p[2] * 11u) / 100u / 3u + 32u;
        pixels[i] = grey << 16 | grey << 8 | grey;
    }
    ScreenView view;
    view.pixels = pixels.data();
    view.width = w;
    view.height = h;
    view.depth = 32;
    return WritePng(path, view, 1, error);
}

}  // namespace

// Shots come before written frames and a file in both is kept once: shots {a, b}, written {b,
// last} and final picture last give {a, b}. If last is the only file, the list stays empty and the
// fallback adds it.
std::vector<std::string> PicturesToCheck(const std::vector<std::string>& shots,
                                         const std::vector<std::string>& written,
                                         const std::string& finalPicture) {
    std::vector<std::string> pictures;
    for (const std::vector<std::string>* list : {&shots, &written})
        for (const std::string& file : *list)
            if (file != finalPicture &&
                std::find(pictures.begin(), pictures.end(), file) == pictures.end())
                pictures.push_back(file);
    if (pictures.empty() && !finalPicture.empty()) pictures.push_back(finalPicture);
    return pictures;
}

PictureCheck ComparePicture(const std::string& actual, const std::string& expectedDir,
                            int tolerance, const std::vector<PictureMask>& masks) {
    PictureCheck check;
    check.name = fs::path(actual).filename().string();
    check.actual = actual;
    check.expected = (fs::path(expectedDir) / check.name).string();
    // The expectation is anyone's file (a cloned folder): read as the host reads its inputs, its
    // size from the header before anything is decoded.
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link is not reported as a
    // missing picture but goes on to the reading below.
    if (!fs::exists(fs::symlink_status(check.expected, ec))) {
        check.message = "velkar: no expected picture " + check.expected +
                        "; run again with --update-expect to make it from " + actual;
        return check;
    }
    int aw = 0, ah = 0, ew = 0, eh = 0;
    std::vector<uint8_t> a, e;
    if (!ReadPng(actual, &aw, &ah, &a)) {
        check.message = "velkar: cannot read the picture " + actual;
        return check;
    }
    std::string why;
    std::optional<std::vector<uint8_t>> expected =
        ReadPngFile(check.expected, "the expected picture", &why);
    if (!expected) {
        check.message = why;
        return check;
    }
    uint32_t declaredWidth = 0, declaredHeight = 0;
    if (!PngSize(*expected, &declaredWidth, &declaredHeight)) {
        check.message = "velkar: cannot read the expected picture " + check.expected +
                        ": not a PNG file (an 8-bit RGB or RGBA PNG)";
        return check;
    }
    // The comparison uses one index for both pictures, so their sizes must agree first; a mismatch
    // ends here without decoding the expected picture.
    if (declaredWidth != static_cast<uint32_t>(aw) || declaredHeight != static_cast<uint32_t>(ah)) {
        check.message = "velkar: " + check.name + " is " + Size(aw, ah) + ", " + check.expected +
                        " is " + std::to_string(declaredWidth) + "x" +
                        std::to_string(declaredHeight) + ": actual " + actual;
        return check;
    }
    if (!DecodePng(*expected, kMaxScaledPixels, &ew, &eh, &e, &why)) {
        check.message = "velkar: cannot read the expected picture " + check.expected + ": " + why +
                        " (an 8-bit RGB or RGBA PNG)";
        return check;
    }
    std::vector<Pixel> differs(static_cast<size_t>(aw) * ah, Pixel::Same);
    // Masks are clipped to the picture: x = -5 with width 20 covers columns 0 to 14, and a mask
    // wholly outside covers nothing. They are marked before the comparison, which passes over
    // them.
    for (const PictureMask& mask : masks)
        if (mask.picture.empty() || mask.picture == check.name)
            for (int y = std::max(mask.y, 0); y < std::min(mask.y + mask.height, ah); ++y)
                for (int x = std::max(mask.x, 0); x < std::min(mask.x + mask.width, aw); ++x)
                    differs[static_cast<size_t>(y) * aw + x] = Pixel::Masked;
    size_t count = 0;
    int largest = 0;
    for (size_t i = 0; i < differs.size(); ++i) {
        if (differs[i] == Pixel::Masked) continue;
        int most = 0;
        // The bytes are widened to int before the subtraction, so 10 against 250 gives 240 and
        // does not wrap. The worst channel decides, not the sum: with tolerance 8, differences of
        // 5, 8 and 0 pass and 9, 0 and 0 fail.
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[i * 3 + c] - e[i * 3 + c]));
        // Taken from unmasked pixels within the tolerance too; it is reported only when some pixel
        // is past it.
        largest = std::max(largest, most);
        if (most > tolerance) {
            differs[i] = Pixel::Differs;
            ++count;
        }
    }
    if (count == 0) {
        check.passed = true;
        check.message = check.name + " matches " + check.expected;
        return check;
    }
    std::string diff = DiffPath(actual);
    why.clear();
    check.message = "velkar: " + check.name + " differs from " + check.expected + " in " +
                    std::to_string(count) + " pixel" + (count == 1 ? "" : "s") + " (up to " +
                    std::to_string(largest) + " per channel, tolerance " +
                    std::to_string(tolerance) + "): actual " + actual;
    check.differing = count;
    // A diff image that cannot be written leaves the verdict as it is; the message gives the
    // reason and check.diff stays empty.
    if (WriteDiff(diff, aw, ah, e, differs, &why)) {
        check.message += ", diff " + diff;
        check.diff = diff;
    }
    else
        check.message += " (no diff image: " + why + ")";
    return check;
}

PictureCheck UpdatePicture(const std::string& actual, const std::string& expectedDir) {
    PictureCheck check;
    check.name = fs::path(actual).filename().string();
    check.actual = actual;
    check.expected = (fs::path(expectedDir) / check.name).string();
    std::error_code ec;
    // ec is not looked at: whether the expectation was written is decided by opening and
    // committing the file below.
    fs::create_directories(expectedDir, ec);
    // Through the host's writer: a link in a cloned golden folder is replaced, never followed,
    // and a full disk leaves the old expectation rather than part of a new one.
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = ReadPngFile(actual, "the picture", &why);
    std::optional<OutputFile> file;
    // Each step runs only if the one before it gave a result, so why holds the reason of the step
    // that failed and passed stays false.
    if (bytes) file = OutputFile::Open(check.expected, "the expected picture", &why);
    if (file) {
        file->write(bytes->data(), bytes->size());
        check.passed = file->commit(&why);  // a failed write fails the commit, with its reason
    }
    check.message = check.passed ? "velkar: wrote the expected picture " + check.expected : why;
    return check;
}

}  // namespace host
