# raster.cmake - velkar_raster, the drawing code that the build-time tools and the host share:
# FreeType text laid out on a line, coverage masks, an RGBA canvas and the shapes painted on it.
#
# tools/CMakeLists.txt and host/menu.cmake include this file; the first inclusion makes the
# target, wherever the build reaches it first.
find_package(Freetype REQUIRED)

if(NOT TARGET velkar_raster)
  add_library(velkar_raster STATIC
    ${CMAKE_CURRENT_LIST_DIR}/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/font.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mask.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text_line.cpp)
  target_include_directories(velkar_raster PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velkar_raster PRIVATE Freetype::Freetype)
  set_target_properties(velkar_raster PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
