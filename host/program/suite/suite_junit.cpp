// suite_junit.cpp - host side: writing velkar test's JUnit XML, and reading it back (pugixml).
#include "host/program/suite/suite_junit.h"

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "host/platform/input_file.h"
#include "host/platform/output_file.h"
#include "host/program/junit_report.h"  // XmlEscape

namespace host {

namespace {

constexpr uint64_t kMostJUnitBytes = 256u << 20;

// Each run adds to at most one of failures, errors and skipped, so a Pass, an XFail and an XPass
// give tests=3, failures=1, errors=0, skipped=1. The grouping has to match the element TestCase
// writes for each outcome, or the totals would disagree with the testcases below them.
struct Counts {
    size_t tests = 0, failures = 0, errors = 0, skipped = 0;
    double seconds = 0;
    void add(const TestResult& r) {
        ++tests;
        failures += r.outcome == Outcome::Fail || r.outcome == Outcome::XPass;
        errors += r.outcome == Outcome::Error;
        skipped += r.outcome == Outcome::XFail || r.outcome == Outcome::Skip;
        seconds += r.seconds;
    }
    // Seconds are rounded only here, after summing: two runs of 0.0004 s show 0.000 each in their
    // testcases but 0.001 in the total.
    std::string attributes() const {
        char time[32];
        std::snprintf(time, sizeof time, "%.3f", seconds);
        return "tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
               "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
               "\" time=\"" + time + "\"";
    }
};

// An empty value is left out, and ReadSuiteJUnit then leaves that field as TestResult starts it.
// Only the value is escaped, so name has to be a literal without XML's special characters.
void Property(std::ostream& out, const std::string& name, const std::string& value) {
    if (value.empty()) return;
    out << "        <property name=\"" << name << "\" value=\"" << XmlEscape(value) << "\"/>\n";
}

// Writes a run twice over: as properties, which ReadSuiteJUnit turns back into a TestResult, and
// as the message elements that other JUnit readers show. A new TestResult field needs a Property
// here and an entry in the reader's map to survive a merge.
void TestCase(std::ostream& out, const TestResult& r) {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", r.seconds);
    out << "    <testcase classname=\"" << XmlEscape(r.suite) << "\" name=\"" << XmlEscape(r.id())
        << "\" file=\"" << XmlEscape(r.file) << "\" time=\"" << time << "\">\n";
    out << "      <properties>\n";
    Property(out, "test", r.test);
    Property(out, "device", r.device);
    Property(out, "app", r.app);
    Property(out, "outcome", OutcomeName(r.outcome));
    Property(out, "message", r.message);
    Property(out, "reason", r.reason);
    Property(out, "gl-difference", r.glDifference);
    Property(out, "command", r.command);
    Property(out, "out", r.outDir);
    Property(out, "log", r.log);
    Property(out, "event-trace", r.eventTrace);
    Property(out, "gl-trace", r.glTrace);
    Property(out, "output", r.output);
    Property(out, "errors", r.errors);
    // The property named picture has to come first in each group: the reader starts a new
    // PictureResult at it and gives the picture.* values after it to the last one started.
    for (const PictureResult& p : r.pictures) {
        Property(out, "picture", p.name);
        Property(out, "picture.passed", p.passed ? "true" : "false");
        Property(out, "picture.expected", p.expected);
        Property(out, "picture.actual", p.actual);
        Property(out, "picture.diff", p.diff);
        Property(out, "picture.message", p.message);
    }
    out << "      </properties>\n";
    // What a CI system shows: the message, the call that differs, the pictures.
    std::string text;
    // Joins the non-empty lines with a newline between them, so a run without a message does not
    // begin its text with a blank line.
    auto line = [&text](const std::string& l) {
        if (!l.empty()) text += (text.empty() ? "" : "\n") + l;
    };
    line(r.message);
    line(r.glDifference);
    for (const PictureResult& p : r.pictures)
        if (!p.passed)
            line(p.name + ": expected " + p.expected + ", actual " + p.actual +
                 (p.diff.empty() ? "" : ", diff " + p.diff));
    if (!r.command.empty()) line("reproduce: " + r.command);
    // Fail and XPass are both written as a failure, and type keeps them apart. A Pass gets no
    // element, which JUnit readers take as success.
    switch (r.outcome) {
    case Outcome::Fail:
    case Outcome::XPass:
        out << "      <failure message=\"" << XmlEscape(r.message) << "\" type=\""
            << OutcomeName(r.outcome) << "\">" << XmlEscape(text) << "</failure>\n";
        break;
    case Outcome::Error:
        out << "      <error message=\"" << XmlEscape(r.message) << "\" type=\"error\">"
            << XmlEscape(text) << "</error>\n";
        break;
    case Outcome::XFail:
    case Outcome::Skip:
        out << "      <skipped message=\""
            << XmlEscape(OutcomeName(r.outcome) + std::string(": ") + r.reason) << "\"/>\n";
        break;
    case Outcome::Pass:
        break;
    }
    // A Pass or an XFail has no failure or error element to hold the text, so this is where its
    // message and command show.
    if (r.outcome != Outcome::Skip)
        out << "      <system-out>" << XmlEscape(text) << "</system-out>\n";
    out << "    </testcase>\n";
}

}  // namespace

// Counts first and writes after, because a testsuite's totals stand in its opening tag. Runs of
// one suite need not be adjacent: results of suites A, B, A give A with two testcases, then B with
// one.
bool WriteSuiteJUnit(const std::string& path, const std::vector<TestResult>& results,
                     std::string* error) {
    // Suites in the order they first appear.
    std::vector<std::string> suites;
    std::map<std::string, Counts> counts;
    Counts all;
    for (const TestResult& r : results) {
        // Asked before counts[r.suite] creates the entry, so that a suite is listed once.
        if (!counts.count(r.suite)) suites.push_back(r.suite);
        counts[r.suite].add(r);
        all.add(r);
    }
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites name=\"velkar test\" " << all.attributes() << ">\n";
    for (const std::string& suite : suites) {
        xml << "  <testsuite name=\"" << XmlEscape(suite) << "\" " << counts[suite].attributes()
            << ">\n";
        for (const TestResult& r : results)
            if (r.suite == suite) TestCase(xml, r);
        xml << "  </testsuite>\n";
    }
    xml << "</testsuites>\n";
    return WriteOutputFile(path, "the JUnit file", xml.str(), error);
}

// Takes each run from its testcase's attributes and properties; the totals and the message
// elements are not read. Results go in as they are parsed, so when a later testcase is refused the
// earlier ones are already in results.
bool ReadSuiteJUnit(const std::string& path, std::vector<TestResult>* results, std::string* error) {
    std::optional<std::string> text = ReadInputFile(path, kMostJUnitBytes, "the JUnit file", error);
    if (!text) return false;
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text->data(), text->size());
    if (!parsed) {
        *error = "velkar: cannot read the JUnit file " + path + ": " + parsed.description() +
                 " at byte " + std::to_string(parsed.offset);
        return false;
    }
    // A missing node or attribute in pugixml is an empty one whose value is an empty string, so
    // the lookups from here on need no null checks. The name has to match the one WriteSuiteJUnit
    // writes.
    pugi::xml_node top = doc.child("testsuites");
    if (!top || std::string(top.attribute("name").value()) != "velkar test") {
        *error = "velkar: " + path + " is not a JUnit file of velkar test";
        return false;
    }
    for (pugi::xml_node suite : top.children("testsuite")) {
        for (pugi::xml_node c : suite.children("testcase")) {
            TestResult r;
            r.suite = c.attribute("classname").value();
            r.file = c.attribute("file").value();
            r.seconds = c.attribute("time").as_double();
            std::string outcome;
            for (pugi::xml_node p : c.child("properties").children("property")) {
                std::string name = p.attribute("name").value(),
                            value = p.attribute("value").value();
                // Holds pointers into this testcase's r and outcome, so it cannot be built once
                // outside the loop.
                std::map<std::string, std::string*> fields = {{"test", &r.test},
                                                              {"device", &r.device},
                                                              {"app", &r.app},
                                                              {"outcome", &outcome},
                                                              {"message", &r.message},
                                                              {"reason", &r.reason},
                                                              {"gl-difference", &r.glDifference},
                                                              {"command", &r.command},
                                                              {"out", &r.outDir},
                                                              {"log", &r.log},
                                                              {"event-trace", &r.eventTrace},
                                                              {"gl-trace", &r.glTrace},
                                                              {"output", &r.output},
                                                              {"errors", &r.errors}};
                if (auto f = fields.find(name); f != fields.end()) {
                    *f->second = value;
                } else if (name == "picture") {
                    // passed starts false, so a picture counts as passed only when a
                    // picture.passed of "true" follows.
                    r.pictures.push_back(PictureResult{value, "", "", "", false, ""});
                } else if (!r.pictures.empty()) {
                    PictureResult& pic = r.pictures.back();
                    if (name == "picture.passed") pic.passed = value == "true";
                    if (name == "picture.expected") pic.expected = value;
                    if (name == "picture.actual") pic.actual = value;
                    if (name == "picture.diff") pic.diff = value;
                    if (name == "picture.message") pic.message = value;
                }
            }
            // A missing test name or an unknown outcome ends the whole read, rather than giving a
            // run with a default outcome.
            if (r.test.empty() || !OutcomeFromName(outcome, &r.outcome)) {
                *error = "velkar: " + path + ": a testcase without velkar test's properties (" +
                         c.attribute("name").value() + ")";
                return false;
            }
            results->push_back(std::move(r));
        }
    }
    return true;
}

}  // namespace host
