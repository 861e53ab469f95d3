# embed_text.cmake - cmake -P script: one text file as a C++ string constant, so that the program
# needs nothing beside it (velkar test's report page).
#   cmake -DINPUT=page.html -DOUTPUT=page.cpp -DNAME=kReportPage -DHEADER=host/x.h -P embed_text.cmake
file(READ ${INPUT} text)
if(text MATCHES "\\)velkar_text\"")
  message(FATAL_ERROR "${INPUT} holds the raw string's end marker")
endif()
file(WRITE ${OUTPUT}.new "// Made from ${INPUT} by cmake/embed_text.cmake at build time.
#include \"${HEADER}\"

namespace host {

extern const char ${NAME}[] = R\"velkar_text(${text})velkar_text\";

}  // namespace host
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
