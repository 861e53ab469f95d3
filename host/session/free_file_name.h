// free_file_name.h - host side: names for files a person asks for at any moment (F12 shots,
// F9 captures) that never overwrite one already there, from this run or an earlier one.
#pragma once

#include <string>

namespace host {

// dir/STEM-N.EXT for the smallest N >= 1 no file has, created empty at once (so that two takes
// in the same moment get two names); the folder is made if missing. Empty when nothing could be
// created there (error says why).
std::string ClaimFreeFileName(const std::string& dir, const std::string& stem,
                              const std::string& extension, std::string* error);

}  // namespace host
