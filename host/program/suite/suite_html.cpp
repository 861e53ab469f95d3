// suite_html.cpp - host side: writing velkar test's HTML report folder, and reading one back.
#include "host/program/suite/suite_html.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/presenters/png_writer.h"

namespace host {

// Turns test results into a report folder that can be opened by itself, and reads such a folder
// back. ReportRunOf takes the run's log files into memory, shortened; WriteHtmlReport copies the
// pictures of runs that need a look and writes the same JSON twice, as results.json and inside the
// page. ReadHtmlReport uses results.json only, so a field added or renamed in the writer must be
// changed in the reader too. results.json also marks a folder as a report that may be overwritten.
extern const char kReportPage[];  // report_page.html, built in (cmake/embed_text.cmake)

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr uint64_t kTextHalf = 32u << 10;  // each text: its first and last 32 KiB
constexpr uint64_t kMostResultsBytes = 512u << 20;
constexpr const char* kResultsName = "results.json";
// The widest picture is shown at the largest zoom that keeps it within this many pixels.
constexpr int kShownWidth = 320;

// Keeps a text whole up to 64 KiB and cuts the middle out of a longer one: of 70000 bytes the
// first and last 32768 stay, and 4464 are reported as left out. An empty path or an unreadable
// file gives "". The cut goes by bytes and may split a UTF-8 character, which the JSON writer's
// replace handler copes with.
std::string CutText(const std::string& path) {
    if (path.empty()) return "";
    std::string error;
    std::optional<std::string> text =
        ReadInputFile(path, kMostResultsBytes, "a run's file", &error);
    if (!text) return "";
    if (text->size() <= 2 * kTextHalf) return *text;
    size_t left = text->size() - 2 * kTextHalf;
    return text->substr(0, kTextHalf) + "\n... (" + std::to_string(left) +
           " bytes left out: " + path + " holds them all) ...\n" +
           text->substr(text->size() - kTextHalf);
}

bool Copy(const std::string& from, const fs::path& to, std::string* error) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // This call sets ec anew, so a folder that could not be made shows up here as a failed copy.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) *error = "velkar: cannot copy " + from + " into the report: " + ec.message();
    return !ec;
}

// Passed and skipped runs keep only the paths of their pictures, which keeps the report small.
bool ShowsPictures(Outcome o) { return o != Outcome::Pass && o != Outcome::Skip; }

}  // namespace

ReportRun ReportRunOf(const TestResult& result) {
    ReportRun run;
    run.result = result;
    run.texts.log = CutText(result.log);
    run.texts.events = CutText(result.eventTrace);
    run.texts.output = CutText(result.output);
    run.texts.errors = CutText(result.errors);
    return run;
}

bool WriteHtmlReport(const std::string& dir, const std::vector<ReportRun>& runs,
                     std::string* error) {
    std::error_code ec;
    fs::path root(dir);
    if (fs::exists(root, ec)) {
        // A folder with other things in it is refused, so a mistyped name cannot lose files. An
        // empty one is fine, and so is one that holds results.json from an earlier report.
        if (!fs::is_directory(root, ec) ||
            (!fs::is_empty(root, ec) && !fs::exists(root / kResultsName, ec))) {
            *error = "velkar: " + dir +
                     " exists and holds no report of velkar test; name a new or empty folder";
            return false;
        }
        // Pictures are stored by the run's index, so old ones would otherwise stay behind or mix
        // with the new runs' pictures.
        fs::remove_all(root / "pictures", ec);
    }
    fs::create_directories(root, ec);
    if (ec) {
        *error = "velkar: cannot make the report folder " + dir + ": " + ec.message();
        return false;
    }
    json list = json::array();
    int widest = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const TestResult& r = runs[i].result;
        json pictures = json::array();
        for (const PictureResult& p : r.pictures) {
            json pic = {{"name", p.name},
                        {"passed", p.passed},
                        {"message", p.message},
                        {"expectedPath", p.expected},
                        {"actualPath", p.actual},
                        {"diffPath", p.diff},
                        {"expected", ""},
                        {"actual", ""},
                        {"diff", ""}};
            if (ShowsPictures(r.outcome)) {
                // Copies beside the page: the folder can be kept or sent on its own.
                for (const auto& [kind, from] :
                     {std::pair<std::string, std::string>{"expected", p.expected},
                      {"actual", p.actual},
                      {"diff", p.diff}}) {
                    // A kind without a file keeps its "" in the JSON, which tells ReadHtmlReport
                    // to use the original path.
                    if (from.empty() || !fs::is_regular_file(from, ec)) continue;
                    // The run's index and the kind keep pictures of the same name apart, as in
                    // pictures/3/actual/NAME. The path stays relative so that the folder can be
                    // moved.
                    std::string to = "pictures/" + std::to_string(i) + "/" + kind + "/" + p.name;
                    if (!Copy(from, root / to, error)) return false;
                    pic[kind] = to;
                }
                int w = 0, h = 0;
                std::vector<uint8_t> rgb;
                // Once a picture reaches kShownWidth the zoom can only be 1, so no more are
                // decoded just for their width.
                if (widest < kShownWidth && ReadPng(p.actual, &w, &h, &rgb))
                    widest = std::max(widest, w);
            }
            pictures.push_back(pic);
        }
        list.push_back({{"suite", r.suite},
                        {"file", r.file},
                        {"test", r.test},
                        {"device", r.device},
                        {"app", r.app},
                        {"outcome", OutcomeName(r.outcome)},
                        {"message", r.message},
                        {"reason", r.reason},
                        {"glDifference", r.glDifference},
                        {"command", r.command},
                        {"outDir", r.outDir},
                        {"seconds", r.seconds},
                        {"pictures", pictures},
                        {"texts",
                         {{"log", runs[i].texts.log},
                          {"events", runs[i].texts.events},
                          {"output", runs[i].texts.output},
                          {"errors", runs[i].texts.errors}}}});
    }
    // A widest picture of 96 pixels gives 320 / 96 = 3; one of 30 would give 10 and is held to 8;
    // one of 400 gives 0 and is raised to 1. With no width known the zoom is 2.
    int zoom = widest > 0 ? std::max(1, std::min(8, kShownWidth / widest)) : 2;
    json results = {{"zoom", zoom}, {"runs", list}};
    // Invalid UTF-8 in an applet's log is shown replaced, not refused.
    std::string text = results.dump(1, ' ', false, json::error_handler_t::replace);
    std::string inPage;
    inPage.reserve(text.size());
    // Inside the page's script block no "</script" may appear: '<' only occurs in strings.
    for (char c : text) inPage += c == '<' ? std::string("\\u003c") : std::string(1, c);
    std::string page = kReportPage;
    const std::string marker = "@RESULTS@";
    page.replace(page.find(marker), marker.size(), inPage);
    return WriteOutputFile((root / kResultsName).string(), "the report's results", text, error) &&
           WriteOutputFile((root / "index.html").string(), "the report", page, error);
}

bool ReadHtmlReport(const std::string& dir, std::vector<ReportRun>* runs, std::string* error) {
    fs::path root(dir);
    std::string path = (root / kResultsName).string();
    std::optional<std::string> text =
        ReadInputFile(path, kMostResultsBytes, "the report's results", error);
    if (!text) return false;
    // With exceptions turned off a syntax error gives a discarded value, which the next check
    // catches.
    json results = json::parse(*text, nullptr, false);
    if (results.is_discarded() || !results.is_object() || !results.contains("runs") ||
        !results["runs"].is_array()) {
        *error = "velkar: " + path + " is not the results of a velkar test report";
        return false;
    }
    try {
        // Runs are appended as they are read, so after a false return *runs may already hold those
        // before the bad one.
        for (const json& r : results["runs"]) {
            ReportRun run;
            TestResult& t = run.result;
            t.suite = r.at("suite").get<std::string>();
            t.file = r.at("file").get<std::string>();
            t.test = r.at("test").get<std::string>();
            t.device = r.at("device").get<std::string>();
            t.app = r.at("app").get<std::string>();
            // An unknown outcome name is thrown so that it ends in the same error as a missing
            // field.
            if (!OutcomeFromName(r.at("outcome").get<std::string>(), &t.outcome))
                throw std::invalid_argument("outcome");
            t.message = r.at("message").get<std::string>();
            t.reason = r.at("reason").get<std::string>();
            t.glDifference = r.at("glDifference").get<std::string>();
            t.command = r.at("command").get<std::string>();
            t.outDir = r.at("outDir").get<std::string>();
            t.seconds = r.at("seconds").get<double>();
            for (const json& p : r.at("pictures")) {
                PictureResult pic;
                pic.name = p.at("name").get<std::string>();
                pic.passed = p.at("passed").get<bool>();
                pic.message = p.at("message").get<std::string>();
                // The report's own copies where it has them.
                auto where = [&](const char* shown, const char* original) {
                    // The copy's path is relative to the report, so it is joined to the folder as
                    // it is named now, even if it has moved since.
                    std::string copy = p.at(shown).get<std::string>();
                    return copy.empty() ? p.at(original).get<std::string>()
                                        : (root / copy).string();
                };
                pic.expected = where("expected", "expectedPath");
                pic.actual = where("actual", "actualPath");
                pic.diff = where("diff", "diffPath");
                t.pictures.push_back(pic);
            }
            const json& texts = r.at("texts");
            run.texts.log = texts.at("log").get<std::string>();
            run.texts.events = texts.at("events").get<std::string>();
            run.texts.output = texts.at("output").get<std::string>();
            run.texts.errors = texts.at("errors").get<std::string>();
            runs->push_back(std::move(run));
        }
    } catch (const std::exception&) {  // a missing field or one of the wrong kind
        *error = "velkar: " + path + " is not the results of a velkar test report";
        return false;
    }
    return true;
}

}  // namespace host
