// hostile_files.h - test side: hostile stand-ins for an applet's data file.
//
// From the real file, a table of replacements: empty, cut short at several points, of the wrong
// format, with absurd dimensions (65535 x 65535; negative and zero sizes in a PPM header), with
// garbage in place of the header. The fault-injection run feeds them to the fake platform's
// file manager; the hostile-file test lays them into a copy of the app folder for the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkar::robust {

enum class DataFormat { Tga, Ppm, Other };
DataFormat FormatOf(const std::string& fileName);

struct HostileFile {
    std::string label;  // "empty", "cut-at-17", "tga-65535x65535", ... (a test-name part)
    std::vector<uint8_t> bytes;
};

// Every replacement of one file; the list depends only on the original and its format.
std::vector<HostileFile> HostileVersions(const std::string& fileName,
                                         const std::vector<uint8_t>& original);

}  // namespace velkar::robust
