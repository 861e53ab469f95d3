# embed_files.cmake - cmake -P script: the files of a folder as a C++ source, so that the program
# needs nothing beside it (the applet template of `velkar new`, the shipped device profiles).
#   cmake -DDIR=templates/applet -DOUTPUT=applet_template_files.cpp
#         -DHEADER=host/program/applet_template.h -DFUNCTION=AppletTemplateFiles
#         [-DPATTERN=*.toml] -P embed_files.cmake
# FUNCTION answers a const std::vector<EmbeddedFile>& (host/program/embedded_file.h) in path
# order; each file's bytes end with a NUL that its size leaves out.
if(NOT PATTERN)
  set(PATTERN "*")
endif()
file(GLOB_RECURSE files RELATIVE ${DIR} LIST_DIRECTORIES false ${DIR}/${PATTERN})
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  file(READ ${DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${bytes}0};\n")
  string(APPEND entries "        {\"${name}\", kFile${index}, sizeof kFile${index} - 1},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made from ${DIR} by cmake/embed_files.cmake at build time.
#include \"${HEADER}\"

namespace host {

namespace {

${arrays}
}  // namespace

const std::vector<EmbeddedFile>& ${FUNCTION}() {
    static const std::vector<EmbeddedFile> files = {
${entries}    };
    return files;
}

}  // namespace host
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
