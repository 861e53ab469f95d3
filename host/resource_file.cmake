# resource_file.cmake - the .bar resource reader as a library of its own (host side), so that
# the bar compiler, its tests and the fuzz target link it without the rest of the host.
include_guard(GLOBAL)
add_library(velkar_resource_file STATIC ${CMAKE_CURRENT_LIST_DIR}/resource_file.cpp)
target_include_directories(velkar_resource_file PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(velkar_resource_file PROPERTIES POSITION_INDEPENDENT_CODE ON)
