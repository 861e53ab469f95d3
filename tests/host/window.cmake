# window.cmake - tests of the host's SDL2 window and home screen.
#
# tests/host/CMakeLists.txt includes this file. window_tests needs no display (SDL's offscreen
# driver); window_xvfb_tests runs the real velkar program under xvfb-run and looks at what the
# X server shows, through the window_probe X client (skipped where xvfb-run is not installed).
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 REQUIRED)
endif()

add_executable(window_tests
  ${CMAKE_CURRENT_LIST_DIR}/window_fps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_home_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_presenter_test.cpp)
target_link_libraries(window_tests PRIVATE velkar_host SDL2::SDL2 GTest::gtest_main)
gtest_discover_tests(window_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS window)

# The Xvfb tests need Xlib and XTEST for the probe (Debian: libx11-dev, libxtst-dev).
find_package(X11)
find_package(PNG REQUIRED)
if(NOT X11_FOUND OR NOT TARGET X11::Xtst)
  message(STATUS "velkar: no Xlib/XTEST development files (libxtst-dev); the window's Xvfb tests are not built")
  return()
endif()
add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
target_link_libraries(window_probe PRIVATE X11::X11 X11::Xtst PNG::PNG)

add_executable(window_xvfb_tests ${CMAKE_CURRENT_LIST_DIR}/window_xvfb_test.cpp)
target_link_libraries(window_xvfb_tests PRIVATE GTest::gtest_main)
velkar_app_dir(velkar_spine window_spine_dir)
target_compile_definitions(window_xvfb_tests PRIVATE
  VELKAR_PROGRAM="$<TARGET_FILE:velkar>"
  VELKAR_WINDOW_PROBE="$<TARGET_FILE:window_probe>"
  VELKAR_SPINE_APP_DIR="${window_spine_dir}")
add_dependencies(window_xvfb_tests velkar window_probe velkar_spine)
# One X server at a time: xvfb-run -a picks a free display number, but two started at the same
# moment can pick the same one.
gtest_discover_tests(window_xvfb_tests DISCOVERY_TIMEOUT 60
  PROPERTIES LABELS window TIMEOUT 120 RESOURCE_LOCK xvfb)
