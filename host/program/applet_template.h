// applet_template.h - host side: the files of a new applet project (templates/applet/ in the
// source tree), built into the program so that `velkar new` needs nothing beside it.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

struct TemplateFile {
    const char* path;  // relative to the project, '/' separated
    const unsigned char* data;
    size_t size;
};

// Every file of the template, in path order.
const std::vector<TemplateFile>& AppletTemplateFiles();

}  // namespace host
