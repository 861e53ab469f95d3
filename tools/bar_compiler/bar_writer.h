// bar_writer.h - build-time tool: lays resources out as a .bar file.
//
// Header, directory and data in the layout that formats/bar/resource_file.h reads. Tool side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bar_source.h"

namespace barc {

// The bytes of a .bar file holding the resources in the given order, or nothing (reason in
// *error) when they cannot be laid out: more than 65535 of them, an id used twice, or data
// that would not fit 32-bit offsets.
std::optional<std::vector<uint8_t>> WriteBar(const std::vector<BarResource>& resources,
                                             std::string* error);

}  // namespace barc
