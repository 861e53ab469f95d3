# menu.cmake - the host's menu control, its resource reader and its text drawing, which lays
# text out with the drawing code shared with the build-time tools (velkar_raster, tools/raster/).
#
# The host includes this file and adds VELKAR_MENU_SOURCES to its own sources and
# VELKAR_MENU_LIBS to its libraries. The same sources also make the library velkar_menu_control,
# for tests that exercise the control without the rest of the host.
include(${CMAKE_CURRENT_LIST_DIR}/resource_file.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../tools/raster/raster.cmake)

set(VELKAR_MENU_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/menu_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_renderer.cpp)
set(VELKAR_MENU_LIBS velkar_raster velkar_resource_file)

if(NOT TARGET velkar_menu_control)
  add_library(velkar_menu_control STATIC ${VELKAR_MENU_SOURCES})
  target_include_directories(velkar_menu_control PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velkar_menu_control PUBLIC ${VELKAR_MENU_LIBS} velkar_platform)
  set_target_properties(velkar_menu_control PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
