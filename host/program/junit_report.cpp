// junit_report.cpp - host side: writing the JUnit XML report of a run's checks.
#include "host/program/junit_report.h"

#include <optional>
#include <sstream>

#include "host/platform/output_file.h"

namespace host {

// Builds the whole report in memory as one suite with a test case per check, then writes it out
// through OutputFile. Names, values and messages go through XmlEscape, which works in a single
// pass, so the & of an entity it has just added is not escaped again.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            // The cast keeps UTF-8 bytes above 0x7F, which would be negative where char is signed.
            // A carriage return is dropped.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
        }
    }
    return out;
}

bool WriteJUnitReport(const std::string& path, const std::string& suiteName,
                      const std::vector<CheckRecord>& checks, std::string* error,
                      const std::vector<SuiteProperty>& properties) {
    // Counted ahead of the output because the opening tags already carry the totals.
    size_t failures = 0;
    for (const CheckRecord& c : checks) failures += c.passed ? 0 : 1;
    std::ostringstream out;
    std::string suite = XmlEscape(suiteName);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites tests=\"" << checks.size() << "\" failures=\"" << failures << "\">\n"
        << "  <testsuite name=\"" << suite << "\" tests=\"" << checks.size() << "\" failures=\""
        << failures << "\" errors=\"0\">\n";
    if (!properties.empty()) {
        out << "    <properties>\n";
        for (const auto& [name, value] : properties)
            out << "      <property name=\"" << XmlEscape(name) << "\" value=\"" << XmlEscape(value)
                << "\"/>\n";
        out << "    </properties>\n";
    }
    for (const CheckRecord& c : checks) {
        out << "    <testcase classname=\"" << suite << "\" name=\"" << XmlEscape(c.name) << "\"";
        // Only a passed check without a message closes at once; a failed one gets its <failure>
        // even when the message is empty.
        if (c.passed && c.message.empty()) {
            out << "/>\n";
            continue;
        }
        out << ">\n";
        if (c.passed)
            out << "      <system-out>" << XmlEscape(c.message) << "</system-out>\n";
        else
            out << "      <failure message=\"" << XmlEscape(c.message) << "\"/>\n";
        out << "    </testcase>\n";
    }
    out << "  </testsuite>\n</testsuites>\n";
    // Whole or not at all: a CI system never reads half a report (output_file.h).
    std::optional<OutputFile> file = OutputFile::Open(path, "", error);
    if (!file) return false;
    file->write(out.str());
    // The commit decides the result, as write returns nothing that is looked at here.
    return file->commit(error);
}

}  // namespace host
