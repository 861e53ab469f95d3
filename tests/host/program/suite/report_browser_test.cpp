// report_browser_test.cpp - test side: velkar test's HTML report opened in a real browser,
// Debian's Chromium headless, from file://: a screenshot of it (the pictures drawn, the diff's
// red among them), and the page's DOM with a filter in the address: the rows shown are the
// filtered ones, and every picture on the page has loaded.
#include <unistd.h>

#include <regex>

#include "suite_fixture.h"

namespace {

using suitetest::Ran;
using suitetest::Velkar;

// Chromium headless on url; its standard output into out. The flags keep it steady and off the
// network; as root it needs --no-sandbox.
int Chromium(const std::string& profile, const std::vector<std::string>& what,
             const std::string& url, const std::string& out) {
    std::string line =
        "chromium --headless --disable-gpu --disable-dev-shm-usage "
        "--virtual-time-budget=5000 --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir=" +
        host::ShellQuoted(profile);
    if (geteuid() == 0) line += " --no-sandbox";
    for (const std::string& w : what) line += " " + host::ShellQuoted(w);
    line +=
        " " + host::ShellQuoted(url) + " >" + host::ShellQuoted(out) + " 2>/dev/null </dev/null";
    return std::system(line.c_str());
}

class ReportInBrowser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        suite_ = new suitetest::Suite;
        Ran ran =
            Velkar({"test", "cube.test.toml", "--html", "report", "--out", "o"}, suite_->dir());
        ASSERT_EQ(ran.status, 4) << ran.err;
        ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0)
            << "no chromium: scripts/setup.sh installs it with the tests' packages";
    }
    static void TearDownTestSuite() {
        delete suite_;
        suite_ = nullptr;
    }
    static std::string Url(const std::string& hash) {
        return "file://" + *suite_ / "report/index.html" + hash;
    }
    // The page's DOM after its scripts ran, with hash in the address.
    static std::string Dom(const std::string& hash) {
        hosttest::TempDir profile;
        std::string out = profile / "dom.html";
        EXPECT_EQ(Chromium(profile / "profile", {"--dump-dom"}, Url(hash), out), 0);
        return hosttest::ReadFile(out);
    }
    static suitetest::Suite* suite_;
};

suitetest::Suite* ReportInBrowser::suite_ = nullptr;

std::vector<std::string> All(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1]);
    return found;
}

std::string Attribute(const std::string& dom, const std::string& name) {
    std::vector<std::string> values = All(dom, "<body[^>]* " + name + "=\"([^\"]*)\"");
    return values.empty() ? "" : values[0];
}

struct FilterCase {
    const char* hash;
    std::vector<std::string> outcomes;  // the rows' outcomes, in the suite's order
    size_t pictures;                    // pictures on the page: each failure's 3 and 2 compared
};

class ReportFilter : public ReportInBrowser, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ReportFilter, RowsShownAreTheFilteredOnesAndEveryPictureLoaded) {
    const FilterCase& c = GetParam();
    std::string dom = Dom(c.hash);
    ASSERT_FALSE(dom.empty());
    EXPECT_EQ(All(dom, "<tr class=\"run\" data-outcome=\"([a-z]+)\""), c.outcomes) << c.hash;
    EXPECT_EQ(Attribute(dom, "data-shown"), std::to_string(c.outcomes.size()));
    // A failure's details only where its row is shown.
    size_t detailed = 0;
    for (const std::string& o : c.outcomes) detailed += o != "pass" && o != "skip";
    EXPECT_EQ(All(dom, "<section class=\"run-details\" id=\"(run-[0-9]+)\"").size(), detailed);
    std::vector<std::string> loaded = All(dom, "<img [^>]*data-loaded=\"([a-z]+)\"");
    EXPECT_EQ(loaded.size(), c.pictures) << c.hash;
    for (const std::string& l : loaded) EXPECT_EQ(l, "yes") << c.hash;
    EXPECT_EQ(Attribute(dom, "data-pictures"), std::to_string(c.pictures));
    EXPECT_EQ(Attribute(dom, "data-pictures-loaded"), std::to_string(c.pictures));
    EXPECT_EQ(Attribute(dom, "data-pictures-failed"), "0");
}

// Three failures and an xfail: each shows expected, actual, diff and the two of the compare;
// the xpass its matching pictures, without a diff.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFilter,
    ::testing::Values(FilterCase{"",
                                 {"pass", "fail", "pass", "fail", "pass", "fail", "xfail", "xpass",
                                  "skip", "pass"},
                                 24},
                      FilterCase{"#outcome=fail&app=velkar_02", {"fail", "fail", "fail"}, 15},
                      FilterCase{"#outcome=xfail,xpass", {"xfail", "xpass"}, 9},
                      FilterCase{
                          "#outcome=pass&device=default", {"pass", "pass", "pass", "pass"}, 0},
                      FilterCase{"#device=qvga", {}, 0}, FilterCase{"#app=velkar_01", {}, 0}));

TEST_F(ReportInBrowser, AScreenshotShowsThePictures) {
    hosttest::TempDir profile;
    std::string shot = suite_->operator/("report.png");
    ASSERT_EQ(Chromium(profile / "profile", {"--window-size=1200,1600", "--screenshot=" + shot},
                       Url("#outcome=fail"), profile / "out.txt"),
              0);
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(host::ReadPng(shot, &w, &h, &rgb)) << shot;
    EXPECT_EQ(w, 1200);
    EXPECT_EQ(h, 1600);
    // The diff images' differing pixels are pure red, drawn large at the page's zoom; nothing
    // else on the page is.
    size_t red = 0, black = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        red += rgb[i] == 255 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
        black += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 0;
    }
    EXPECT_GT(red, 500u);
    EXPECT_GT(black, 20000u);  // the cube's black background in the pictures
}

}  // namespace
