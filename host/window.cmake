# window.cmake - the host's SDL2 window presenter and its home screen.
#
# host/CMakeLists.txt includes this file and adds VELKAR_WINDOW_SOURCES to the host library and
# VELKAR_WINDOW_LIBS to its libraries. The home screen draws its text with the menu control's
# FreeType renderer (host/menu.cmake), which the host library already carries.
find_package(SDL2 REQUIRED)

set(VELKAR_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fps_meter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/presenter_window_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_wait.cpp)
set(VELKAR_WINDOW_LIBS SDL2::SDL2)
