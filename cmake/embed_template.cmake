# embed_template.cmake - cmake -P script: the applet template's files as a C++ source, so that
# `velkar new` needs nothing beside the program.
#   cmake -DTEMPLATE_DIR=templates/applet -DOUTPUT=applet_template_files.cpp -P embed_template.cmake
file(GLOB_RECURSE files RELATIVE ${TEMPLATE_DIR} LIST_DIRECTORIES false ${TEMPLATE_DIR}/*)
list(SORT files)
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS files)
  file(READ ${TEMPLATE_DIR}/${name} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${index}[] = {\n    ${bytes}0};\n")
  string(APPEND entries "        {\"${name}\", kFile${index}, sizeof kFile${index} - 1},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Made from templates/applet by cmake/embed_template.cmake at build time.
#include \"host/program/applet_template.h\"

namespace host {

namespace {

${arrays}
}  // namespace

const std::vector<TemplateFile>& AppletTemplateFiles() {
    static const std::vector<TemplateFile> files = {
${entries}    };
    return files;
}

}  // namespace host
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
