// new_project.h - host side: `velkar new NAME [DIR]`, a minimal applet project from the
// template: CMakeLists.txt on the installed kit, applet.cpp, colours.txt, a README and a
// golden-frame test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace host {

// Empty when name can name a module, its target and its folder (a letter, then letters, digits
// and '_', at most 64); else what is wrong, one line.
std::string CheckProjectName(const std::string& name);

// A class id for a new applet, made from its name: 0x0102xxxx, the same for the same name.
ClassId ClassIdForName(const std::string& name);

// Where a template file goes in the project: its path without a trailing ".in". The template's
// test definition is kept as tests/golden.test.toml.in so that velkar test, searching the
// source tree, does not take the template's placeholders for a test of its own.
std::string ProjectPathOf(const std::string& templatePath);

// The template with @APPLET_NAME@, @APPLET_CLASS@ and @APPLET_TITLE@ replaced in its text files,
// written into dir (made; refused if it exists and is not empty). Files written, or an error.
bool WriteNewProject(const std::string& name, const std::string& dir,
                     std::vector<std::string>* written, std::string* error);

// The command: argv as main gets it, argv[1] == "new". Exit status 0, 1 or 2.
int NewProjectCommand(const std::vector<std::string>& argv, FILE* out, FILE* err);

}  // namespace host
