// expectations_test.cpp - test side: golden pictures (comparison, tolerance, diff images,
// missing expectations, updates), the pictures a run is judged by, the exit status precedence
// and the JUnit report.
#include "host/program/expectations.h"

#include "host/presenters/png_writer.h"
#include "host/program/junit_report.h"
#include "host/program/run_checks.h"
#include "host_test_util.h"

namespace {

using hosttest::MemoryFile;
using hosttest::ReadFile;
using hosttest::TempDir;

// A 4x3 picture of one colour, with pixel (1, 2) changed by delta in its green channel.
void WritePicture(const std::string& path, uint32_t colour, int delta, int width = 4) {
    // Pixels are stored row by row, so 2 * width + 1 is column 1 of the third row and works for
    // any width of two or more. The shift puts delta in the green byte: 0x00406080 with delta 8
    // becomes 0x00406880. A delta that takes green past 0xFF would carry into red, so for a green
    // of 0x60 it must stay at or below 0x9F.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * 3, colour);
    pixels[2 * width + 1] = colour + (static_cast<uint32_t>(delta) << 8);
    // The view holds a bare pointer into the local vector, so the vector has to stay alive and
    // unresized until the picture has been written.
    host::ScreenView view;
    view.pixels = pixels.data();
    view.width = width;
    view.height = 3;
    view.depth = 32;
    std::string error;
    // A fatal assertion in a helper returns from the helper alone. The calling test is marked
    // failed but runs on, so a later failure in it may merely follow from a picture that was not
    // written.
    ASSERT_TRUE(host::WritePng(path, view, 1, &error)) << error;
}

// One comparison: the expected picture is written with delta 0 and the actual one with this delta,
// so delta is also the largest channel difference the check can find.
struct CompareCase {
    const char* what;
    int delta;       // the actual picture's difference at one pixel
    int tolerance;
    bool passes;
    const char* message;  // part of the check's message
};

class ComparePictureTest : public ::testing::TestWithParam<CompareCase> {};

// The two pictures share a file name in two folders. ComparePicture is handed the expectations
// folder rather than a file, and finds the counterpart by the actual picture's name.
TEST_P(ComparePictureTest, ExactOrWithinTolerance) {
    const CompareCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir / "expect");
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "expect/a.png", 0x00406080, 0);
    WritePicture(dir / "out/a.png", 0x00406080, c.delta);
    host::PictureCheck check = host::ComparePicture(dir / "out/a.png", dir / "expect", c.tolerance);
    EXPECT_EQ(check.passed, c.passes) << check.message;
    EXPECT_NE(check.message.find(c.message), std::string::npos) << check.message;
    // The message has to stay on one line, since a run prints one line for each differing picture
    // and the command line tests cut their output at the newline.
    EXPECT_EQ(check.message.find('\n'), std::string::npos);
    bool diffWritten = std::filesystem::exists(dir / "out/a.diff.png");
    // The diff image exists exactly when the check fails. It lies beside the actual picture, with
    // .png replaced by .diff.png, which leaves the expectations folder untouched.
    EXPECT_EQ(diffWritten, !c.passes);
    if (!c.passes) {
        EXPECT_NE(check.message.find("actual " + dir / "out/a.png"), std::string::npos);
        EXPECT_NE(check.message.find("diff " + dir / "out/a.diff.png"), std::string::npos);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(host::ReadPng(dir / "out/a.diff.png", &w, &h, &rgb));
        ASSERT_EQ(w * h, 12);
        // The differing pixel red; an equal one a grey, darker than the picture.
        size_t odd = (2 * 4 + 1) * 3;
        // The diff is read back as three bytes a pixel, red first. For width 4 the changed pixel
        // starts at (2 * 4 + 1) * 3 = 27, so bytes 27 and 28 are its red and green.
        EXPECT_EQ(rgb[odd], 255);
        EXPECT_EQ(rgb[odd + 1], 0);
        EXPECT_EQ(rgb[0], rgb[1]);
        EXPECT_EQ(rgb[1], rgb[2]);
        // Pixel 0 is equal in both pictures. Its channels 0x40, 0x60 and 0x80 average 0x60, so a
        // grey below that is darker than the picture and lets the red pixel stand out.
        EXPECT_LT(rgb[0], 0x60);
    }
}

// The tolerance is inclusive: a difference of 7 passes at tolerance 7 and 8 fails. The reported
// maximum is decimal, so the delta 0x70 shows up as 112.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparePictureTest,
    ::testing::Values(CompareCase{"same", 0, 0, true, "matches"},
                      CompareCase{"one off, exact", 1, 0, false,
                                  "differs from", },
                      CompareCase{"at the tolerance", 7, 7, true, "matches"},
                      CompareCase{"past the tolerance", 8, 7, false,
                                  "in 1 pixel (up to 8 per channel, tolerance 7)"},
                      CompareCase{"far off", 0x70, 0, false, "up to 112 per channel"}));

// A mask is written as x, y, width, height and picture name. {0, 1, 4, 2, ...} therefore covers
// rows 1 and 2 across the full width of 4, and with them the differing pixel at column 1, row 2.
struct MaskCase {
    const char* what;
    std::vector<host::PictureMask> masks;
    bool passes;
};

class MaskedCompareTest : public ::testing::TestWithParam<MaskCase> {};

// The pictures differ at (1, 2) only: a mask over it passes, one beside it or for another
// picture does not, and the diff image shows the masked pixels dark blue.
TEST_P(MaskedCompareTest, MaskedPixelsAreLeftOut) {
    // Tolerance 0 and a green difference of 0x40 leave the masks as the sole thing that can make a
    // case pass.
    const MaskCase& c = GetParam();
    TempDir dir;
    std::filesystem::create_directories(dir / "expect");
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "expect/a.png", 0x00406080, 0);
    WritePicture(dir / "out/a.png", 0x00406080, 0x40);
    host::PictureCheck check = host::ComparePicture(dir / "out/a.png", dir / "expect", 0, c.masks);
    EXPECT_EQ(check.passed, c.passes) << c.what << ": " << check.message;
    // The count leaves masked pixels out. With one changed pixel in the picture it is 0 when a
    // mask covers that pixel and 1 otherwise.
    EXPECT_EQ(check.differing, c.passes ? 0u : 1u) << c.what;
    // A passing check has no diff image to read, so the pixel checks below are for the failing
    // cases.
    if (c.passes) return;
    EXPECT_EQ(check.diff, dir / "out/a.diff.png");
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(check.diff, &w, &h, &rgb));
    for (const host::PictureMask& m : c.masks) {
        // A mask that names another picture must leave this one alone, so its pixels are not
        // expected to be blue. The name is compared as a bare file name, without the folder.
        if (!m.picture.empty() && m.picture != "a.png") continue;
        // Clipping to the 4x3 picture keeps the index inside rgb even for a mask that hangs over
        // an edge. Of the present cases two get as far as the pixels: "beside it" checks columns 2
        // and 3 of row 2, and "above it" checks the eight pixels of rows 0 and 1.
        for (int y = std::max(m.y, 0); y < std::min(m.y + m.height, 3); ++y)
            for (int x = std::max(m.x, 0); x < std::min(m.x + m.width, 4); ++x) {
                size_t at = (static_cast<size_t>(y) * 4 + x) * 3;
                EXPECT_EQ(rgb[at], 0) << c.what << " at " << x << "," << y;
                EXPECT_EQ(rgb[at + 2], 0x60) << c.what << " at " << x << "," << y;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskedCompareTest,
    ::testing::Values(MaskCase{"no mask", {}, false},
                      MaskCase{"the pixel itself", {{1, 2, 1, 1, ""}}, true},
                      MaskCase{"a band over it", {{0, 1, 4, 2, ""}}, true},
                      MaskCase{"past the edges", {{-5, -5, 100, 100, ""}}, true},
                      MaskCase{"for this picture", {{1, 2, 1, 1, "a.png"}}, true},
                      MaskCase{"for another picture", {{1, 2, 1, 1, "b.png"}}, false},
                      MaskCase{"beside it", {{2, 2, 2, 1, ""}}, false},
                      MaskCase{"above it", {{0, 0, 4, 2, ""}}, false},
                      MaskCase{"two, one over it", {{0, 0, 1, 1, ""}, {1, 2, 1, 1, ""}}, true}));

// The three failures run in one folder and build on each other: first no expected file, then one
// that is not a PNG, then a readable one of the wrong size. Each step overwrites what the step
// before left, so their order matters.
TEST(ComparePicture, MissingUnreadableAndWrongSizedExpectations) {
    TempDir dir;
    std::filesystem::create_directories(dir / "expect");
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "out/a.png", 0x00102030, 0);
    host::PictureCheck missing = host::ComparePicture(dir / "out/a.png", dir / "expect", 0);
    EXPECT_FALSE(missing.passed);
    // The whole message is compared here, because it is what tells the user which option creates
    // the picture and from which file.
    EXPECT_EQ(missing.message, "velkar: no expected picture " + dir / "expect/a.png" +
                                   "; run again with --update-expect to make it from " +
                                   dir / "out/a.png");

    hosttest::WriteFile(dir / "expect/a.png", "not a png");
    host::PictureCheck unreadable = host::ComparePicture(dir / "out/a.png", dir / "expect", 0);
    EXPECT_FALSE(unreadable.passed);
    EXPECT_NE(unreadable.message.find("cannot read the expected picture " + dir / "expect/a.png"),
              std::string::npos);

    // Tolerance 255 accepts any channel difference, so the width of 5 against 4 is all that can
    // fail this check. A size mismatch is thus not something a tolerance can excuse.
    WritePicture(dir / "expect/a.png", 0x00102030, 0, 5);
    host::PictureCheck sized = host::ComparePicture(dir / "out/a.png", dir / "expect", 255);
    EXPECT_FALSE(sized.passed);
    EXPECT_NE(sized.message.find("a.png is 4x3, " + dir / "expect/a.png" + " is 5x3"),
              std::string::npos)
        << sized.message;
}

// Neither new nor new/expect exists beforehand, so the update has to create both levels. The files
// are then compared byte by byte, and the copy must also pass an exact comparison.
TEST(UpdatePicture, CopiesIntoTheExpectationsFolderItMakes) {
    TempDir dir;
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "out/a.png", 0x00102030, 5);
    host::PictureCheck check = host::UpdatePicture(dir / "out/a.png", dir / "new/expect");
    EXPECT_TRUE(check.passed) << check.message;
    EXPECT_EQ(ReadFile(dir / "new/expect/a.png"), ReadFile(dir / "out/a.png"));
    EXPECT_TRUE(host::ComparePicture(dir / "out/a.png", dir / "new/expect", 0).passed);
    // Folders cannot be created under /proc, even by root, which makes it a dependable target for
    // a write that must fail.
    host::PictureCheck refused = host::UpdatePicture(dir / "out/a.png", "/proc/nope");
    EXPECT_FALSE(refused.passed);
    EXPECT_NE(refused.message.find("cannot write the expected picture /proc/nope/a.png"),
              std::string::npos);
}

// The arguments are the shots, the pictures the run wrote by itself, and the path of its last
// frame. Shots come first in the result, followed by the periodic frames. The last frame is
// dropped as soon as there is another picture to check, and stands in when there is none.
TEST(PicturesToCheck, ShotsAndPeriodicFramesElseTheLastFrame) {
    const std::string last = "out/app.png";
    EXPECT_EQ(host::PicturesToCheck({"out/a.png", "/abs/b.png"},
                                    {"out/app-000004.png", "out/app-000008.png", last}, last),
              (std::vector<std::string>{"out/a.png", "/abs/b.png", "out/app-000004.png",
                                        "out/app-000008.png"}));
    EXPECT_EQ(host::PicturesToCheck({}, {last}, last), std::vector<std::string>{last});
    // A shot of the same file twice is checked once.
    EXPECT_EQ(host::PicturesToCheck({"out/a.png", "out/a.png"}, {last}, last),
              std::vector<std::string>{"out/a.png"});
    // A run that made no picture gives an empty list instead of a list holding an empty path.
    // FinishRunChecks turns such an empty list into a failure.
    EXPECT_TRUE(host::PicturesToCheck({}, {}, "").empty());
}

// The final status of a run from its status so far and its pictures.
struct StatusCase {
    int statusBefore;
    bool picturesMatch;
    int statusAfter;
};

// same.png and a.png both have an expectation, and both expectations are copies of one picture.
// The actual a.png is off by 9 in one pixel, so choosing the file chooses whether the pictures
// match.
TEST(FinishRunChecks, AFailureComesBeforeDifferingPicturesWhichComeBeforeLeaks) {
    TempDir dir;
    std::filesystem::create_directories(dir / "expect");
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "expect/a.png", 0x00406080, 0);
    WritePicture(dir / "out/same.png", 0x00406080, 0);
    std::filesystem::copy_file(dir / "expect/a.png", dir / "expect/same.png");
    WritePicture(dir / "out/a.png", 0x00406080, 9);
    // Differing pictures replace status 0 and status 3, the one for leftovers, but not status 1. A
    // run that failed outright keeps its own status, so {1, false} stays 1 while {3, false}
    // becomes kExitPicturesDiffer.
    const StatusCase cases[] = {
        {0, true, 0}, {0, false, host::kExitPicturesDiffer}, {1, false, 1}, {1, true, 1},
        {3, false, host::kExitPicturesDiffer}, {3, true, 3},
    };
    for (const StatusCase& c : cases) {
        host::ExpectOptions options;
        options.dir = dir / "expect";
        host::RunFacts facts;
        facts.app = "app";
        facts.pictures = {c.picturesMatch ? dir / "out/same.png" : dir / "out/a.png"};
        facts.status = c.statusBefore;
        MemoryFile out, err;
        EXPECT_EQ(host::FinishRunChecks(options, facts, out.get(), err.get()), c.statusAfter)
            << c.statusBefore << " " << c.picturesMatch;
        // Error output depends on the pictures alone: a matching run prints nothing there, even
        // when its status was already 1 or 3.
        EXPECT_EQ(err.text().empty(), c.picturesMatch) << err.text();
    }
    // A run with nothing to compare fails the same way.
    host::ExpectOptions options;
    // The facts name no picture at all. Were this to pass, a run that stopped drawing would look
    // like a match.
    options.dir = dir / "expect";
    host::RunFacts facts;
    MemoryFile out, err;
    EXPECT_EQ(host::FinishRunChecks(options, facts, out.get(), err.get()),
              host::kExitPicturesDiffer);
    EXPECT_NE(err.text().find("made no picture to compare"), std::string::npos);
}

// The app name holds angle brackets on purpose. It reaches the report through the suite name and
// through the leak message, and both must come out escaped.
TEST(FinishRunChecks, TheJUnitReportHoldsEveryCheck) {
    TempDir dir;
    std::filesystem::create_directories(dir / "expect");
    std::filesystem::create_directories(dir / "out");
    WritePicture(dir / "expect/a.png", 0x00406080, 0);
    WritePicture(dir / "expect/b.png", 0x00406080, 0);
    WritePicture(dir / "out/a.png", 0x00406080, 0);
    WritePicture(dir / "out/b.png", 0x00406080, 40);
    host::ExpectOptions options;
    options.dir = dir / "expect";
    options.junitFile = dir / "report.xml";
    host::RunFacts facts;
    facts.app = "my<app>";
    facts.pictures = {dir / "out/a.png", dir / "out/b.png"};
    facts.strict = true;
    facts.leftBehind = "my<app> left 1 items behind, 0 bad frees";
    MemoryFile out, err;
    EXPECT_EQ(host::FinishRunChecks(options, facts, out.get(), err.get()),
              host::kExitPicturesDiffer);
    std::string xml = ReadFile(dir / "report.xml");
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    // Four cases: two pictures, the leak check that strict adds, and the exit status. Picture b,
    // the leak check and the exit fail, which makes three failures.
    EXPECT_NE(xml.find("<testsuite name=\"velkar.my&lt;app&gt;\" tests=\"4\" failures=\"3\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"picture a.png\">\n      <system-out>a.png matches"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"picture b.png\">\n      <failure message=\"velkar: b.png differs"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("name=\"leak check\">\n      <failure message=\"my&lt;app&gt; left 1"),
              std::string::npos)
        << xml;
    // The exit case gives the final status. It is 4 although strict also found leftovers, because
    // differing pictures outrank them.
    EXPECT_NE(xml.find("name=\"exit\">\n      <failure message=\"exit status 4: pictures differ"),
              std::string::npos)
        << xml;
    // A lone unescaped bracket or a tag cut short would upset this balance. It is a rough check of
    // form and does not replace the exact strings above.
    EXPECT_EQ(std::count(xml.begin(), xml.end(), '<') - std::count(xml.begin(), xml.end(), '>'),
              0);
    // The device the run played, as the suite's properties before its cases.
    size_t properties = xml.find("    <properties>\n"
                                 "      <property name=\"device\" value=\"default\"/>\n"
                                 "      <property name=\"device.title\" value=\"the common feature "
                                 "phone\"/>\n"
                                 "      <property name=\"device.screen\" value=\"176x220x16\"/>\n"
                                 "    </properties>\n");
    EXPECT_NE(properties, std::string::npos) << xml;
    EXPECT_LT(properties, xml.find("<testcase"));
}

TEST(JUnitReport, EscapesWhatXmlReserves) {
    // The tab stays, while the byte 0x01 is dropped: XML 1.0 does not allow that character even as
    // a numeric reference, so there is no way to escape it.
    EXPECT_EQ(host::XmlEscape("a&b<c>d\"e'f\tg\x01h"), "a&amp;b&lt;c&gt;d&quot;e&apos;f\tgh");
    std::string error;
    EXPECT_FALSE(host::WriteJUnitReport("/proc/nope/r.xml", "s", {}, &error));
    EXPECT_NE(error.find("cannot write /proc/nope/r.xml"), std::string::npos) << error;
}

}  // namespace
