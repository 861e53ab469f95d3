# support.cmake - velkar_bench_support: what the benchmark programs (bench/) and the perf tests
# (tests/perf/) share: the measuring shell with null and timed graphics, the null-graphics
# session, the direct references with their Mesa surface and stb_image decoding, clocks and
# memory. Included by both folders (tests/ is added before bench/); made once.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELKAR_STB REQUIRED IMPORTED_TARGET stb)
set(dir ${CMAKE_CURRENT_LIST_DIR})
add_library(velkar_bench_support STATIC
  ${dir}/shell_interposer.cpp
  ${dir}/null_session.cpp
  ${dir}/reference_surface.cpp
  ${dir}/reference_assets.cpp
  ${dir}/reference_run.cpp
  ${dir}/measure.cpp)
target_include_directories(velkar_bench_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(velkar_bench_support PUBLIC velkar_host velkar_host_session_testing
  PkgConfig::VELKAR_STB)
