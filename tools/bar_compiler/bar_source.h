// bar_source.h - build-time tool: the readable source of a .bar resource file, parsed.
//
// A source names each resource by id: `text <id> "<utf-8 text>"` and
// `image <id> <width> <height>` followed by its palette, its pixel rows and `end`
// (the full grammar is in docs/bar_format.md). Tool side: it runs at build time, not in the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bar/resource_file.h"

namespace barc {

// One resource as the .bar file stores its bytes: UTF-8 for a text; width, height (16-bit
// little-endian each) and RGBA rows for an image.
struct BarResource {
    uint16_t id = 0;
    formats::ResourceKind kind = formats::ResourceKind::Text;
    std::vector<uint8_t> bytes;
};

// The resources of a source text, in source order, or nothing with "<name>:<line>: <why>" in
// *error.
std::optional<std::vector<BarResource>> ParseBarSource(const std::string& source,
                                                       const std::string& name, std::string* error);

}  // namespace barc
