# velkar_install.cmake - the kit: what `cmake --install build --prefix P` puts where, and the
# Debian package `cpack -G DEB` makes of it.
#
#   P/bin/velkar                         the program
#   P/lib/velkar/apps/<name>/            the three apps (the program finds them from ../lib)
#   P/include/velkar/frame/              the module side's headers and gl_entry_points.def
#   P/lib/libvelkar_frame.a              the frame every module links in whole
#   P/lib/cmake/Velkar/                  find_package(Velkar): velkar_add_module and friends
#   P/lib/pkgconfig/velkar.pc            the same for builds without CMake
#   P/share/velkar/velkar_module.map     the module version script (for pkg-config users)
#   P/share/velkar/templates/applet/     what `velkar new` writes (the program embeds a copy)
#   P/share/velkar/devices/              the shipped device profiles, to start one's own from
#                                        (the program embeds a copy)
include(CMakePackageConfigHelpers)

set(VELKAR_INSTALL_CMAKE_DIR lib/cmake/Velkar)

install(TARGETS velkar EXPORT VelkarTargets RUNTIME DESTINATION bin)
set_target_properties(velkar PROPERTIES EXPORT_NAME velkar)
install(TARGETS velkar_frame velkar_platform EXPORT VelkarTargets ARCHIVE DESTINATION lib)
file(GLOB _velkar_frame_headers ${PROJECT_SOURCE_DIR}/frame/*.h)
install(FILES ${_velkar_frame_headers} ${PROJECT_SOURCE_DIR}/frame/gl_entry_points.def
  DESTINATION include/velkar/frame)

# The applets' app folders as the build laid them out (test apps live in tests/apps, apart).
install(DIRECTORY ${VELKAR_APPS_DIR}/ DESTINATION lib/velkar/apps USE_SOURCE_PERMISSIONS)

install(EXPORT VelkarTargets NAMESPACE Velkar:: DESTINATION ${VELKAR_INSTALL_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelkarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kit/VelkarConfig.cmake
  INSTALL_DESTINATION ${VELKAR_INSTALL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kit/VelkarConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/kit/VelkarConfig.cmake
  ${PROJECT_BINARY_DIR}/kit/VelkarConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/velkar.cmake
  DESTINATION ${VELKAR_INSTALL_CMAKE_DIR})

velkar_write_version_script(${PROJECT_BINARY_DIR}/kit/velkar_module.map)
configure_file(${PROJECT_SOURCE_DIR}/cmake/velkar.pc.in ${PROJECT_BINARY_DIR}/kit/velkar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kit/velkar.pc DESTINATION lib/pkgconfig)
install(FILES ${PROJECT_BINARY_DIR}/kit/velkar_module.map DESTINATION share/velkar)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/templates/ DESTINATION share/velkar/templates)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/devices/ DESTINATION share/velkar/devices)
install(FILES ${PROJECT_SOURCE_DIR}/docs/write_an_applet.md ${PROJECT_SOURCE_DIR}/docs/frame.md
  DESTINATION share/doc/velkar)
# Debian's copyright file, and the changelog gzipped as Debian keeps it (dated for a build that
# gives the same bytes every time).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION share/doc/velkar)
file(ARCHIVE_CREATE OUTPUT ${PROJECT_BINARY_DIR}/kit/changelog.gz
  PATHS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog FORMAT raw COMPRESSION GZip
  MTIME "Mon, 01 Jan 2024 00:00:00 GMT")
install(FILES ${PROJECT_BINARY_DIR}/kit/changelog.gz DESTINATION share/doc/velkar)

# The Debian package: the whole kit under /usr. Depends is computed from the libraries each
# installed program, plug-in and module needs (dpkg-shlibdeps, from dpkg-dev), with the packages
# no ELF file names: Mesa's EGL vendor and its drivers, loaded at run time, and the font; what
# building an applet needs beside the kit is recommended. scripts/kit_check.sh checks that every
# library an installed ELF file needs belongs to a package in Depends.
set(CPACK_PACKAGE_NAME velkar)
set(CPACK_PACKAGE_VENDOR "velkar")
set(CPACK_PACKAGE_CONTACT "velkar developers <velkar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "PC stand-in for a handset platform's OpenGL ES 1.x applets, with an applet author's kit")
set(CPACK_PACKAGE_DESCRIPTION
  "velkar loads applet modules written for a handset application platform and renders them
through Mesa (llvmpipe). It comes with three demo applets, the frame's headers and library,
a CMake package and a pkg-config file for building applets, `velkar new` to start one, and
golden-frame tests (velkar run --expect, and velkar test: suites across devices, in parallel and
sharded, with JUnit and HTML reports).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cmake, g++, libegl-dev, libgles-dev, pkg-config")
set(CPACK_GENERATOR DEB)
include(CPack)
