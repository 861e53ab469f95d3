// app_match.h - host side: finding the app a person meant from what they typed (run Triangle,
// run trangle): names and titles compared without regard to case, and near misses suggested.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/session/app_folder.h"

namespace host {

// The one app whose name or title is typed, case ignored; nothing when none or several are.
std::optional<AppFolder> AppByNameOrTitle(const std::string& typed,
                                          const std::vector<AppFolder>& apps);

// "did you mean velkar_01 (Triangle)?" for the apps whose name or title is a couple of letters
// off typed or contains it (case ignored); empty when none is.
std::string DidYouMean(const std::string& typed, const std::vector<AppFolder>& apps);

}  // namespace host
