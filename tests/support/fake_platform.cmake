# fake_platform.cmake - test side: the in-memory platform as a library of its own, without
# GoogleTest, so that the tests (tests/support) and the fuzz targets (fuzz/) link the same one.
# Included from both folders; the guard makes the second include a no-op.
include_guard(GLOBAL)
add_library(velkar_fake_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fake_platform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recording_graphics.cpp)
target_link_libraries(velkar_fake_platform PUBLIC velkar_platform)
target_include_directories(velkar_fake_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
