// texture_dump.h - host side (presenters): the inspector's textures as PNG files.
#pragma once

#include <string>
#include <vector>

#include "host/session/inspector_model.h"

namespace host {

// One RGBA PNG per texture with texels, named APP-texture-NAME.png (NAME the GL name) in dir
// (made if needed). Answers the files written; false and a one-line error when one fails.
bool DumpTextures(const InspectorModel& model, const std::string& dir,
                  std::vector<std::string>* written, std::string* error);

}  // namespace host
