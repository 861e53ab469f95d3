# layering.cmake - test side: the host's layers include only downwards.
#
# host/sandbox < host/platform < host/graphics < host/session < host/process < host/presenters <
# host/supervisor < host/program: a file may include its own layer and those below, never one
# above (the sandbox, at the bottom, includes nothing else of the host); nothing below the
# presenters includes SDL, libpng, giflib or libwebp (a process that runs an applet links the
# session, the process layer and Mesa only).
# Run as cmake -DROOT=<source dir> -P layering.cmake; fails naming every offending line.
set(layers sandbox platform graphics session process presenters supervisor program)
list(FIND layers presenters presenters_index)
set(problems "")
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET layers ${index} layer)
  file(GLOB_RECURSE sources ${ROOT}/host/${layer}/*.h ${ROOT}/host/${layer}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include ")
    foreach(line IN LISTS includes)
      if(line MATCHES "\"host/([a-z_]+)/")
        list(FIND layers ${CMAKE_MATCH_1} included)
        if(included EQUAL -1)
          list(APPEND problems "${source}: ${line} (host/${CMAKE_MATCH_1} is no layer)")
        elseif(included GREATER index)
          list(APPEND problems "${source}: ${line} (${layer} may not include ${CMAKE_MATCH_1})")
        endif()
      endif()
      if(index LESS presenters_index AND line MATCHES "<(SDL2?/|png\\.h|gif_lib\\.h|webp/)")
        list(APPEND problems
          "${source}: ${line} (no SDL, libpng, giflib or libwebp below the presenters)")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "the host's layers include upwards:\n${text}")
endif()
