// applet_template.h - host side: the files of a new applet project (templates/applet/ in the
// source tree), built into the program so that `velkar new` needs nothing beside it.
#pragma once

#include <vector>

#include "host/program/embedded_file.h"

namespace host {

using TemplateFile = EmbeddedFile;

// Every file of the template, in path order.
const std::vector<EmbeddedFile>& AppletTemplateFiles();

}  // namespace host
