# velkar.cmake - how the project builds an applet module and its app folder.
#
# An app folder holds one module, its manifest and its data files:
#   ${VELKAR_APPS_DIR}/<name>/<name>.so, manifest.txt, data files
# velkar_add_module(<name> CLASS_ID <hex> TITLE <text> SOURCES ... [EXPORTS sym...] [APPS_DIR dir])
# makes the MODULE library <name>: the frame linked in, every symbol hidden but AEEMod_Load, the
# GL ES and EGL entry points of frame/gl_entry_points.def, the four _egl aliases and EXPORTS;
# bound to its own definitions (-Bsymbolic), so its GL calls reach its own binding even in a
# process that has Mesa loaded; and no system GL or EGL library among its needed libraries.
# velkar_app_dir(<name> <var>) answers the app folder, for the rules that put data files there.
# The global property VELKAR_MODULES lists every module made so far (tests/ is added last).

set(VELKAR_APPS_DIR ${PROJECT_BINARY_DIR}/apps CACHE INTERNAL "Where the app folders are laid out")

file(STRINGS ${PROJECT_SOURCE_DIR}/frame/gl_entry_points.def _velkar_entry_lines
     REGEX "^VELKAR_E?GL_ENTRY\\(")
set(VELKAR_ENTRY_POINTS "")
foreach(line IN LISTS _velkar_entry_lines)
  string(REGEX REPLACE "^VELKAR_E?GL_ENTRY\\([^,]+, ([A-Za-z0-9_]+),.*" "\\1" entry "${line}")
  list(APPEND VELKAR_ENTRY_POINTS ${entry})
endforeach()
set(VELKAR_ENTRY_POINTS ${VELKAR_ENTRY_POINTS} CACHE INTERNAL "GL ES and EGL entry points")
set(VELKAR_EGL_ALIASES _eglGetDisplay _eglCreateWindowSurface _eglCreatePixmapSurface _eglCopyBuffers
    CACHE INTERNAL "Underscore aliases of four EGL entry points")

function(velkar_app_dir name var)
  get_property(dir GLOBAL PROPERTY VELKAR_APP_DIR_${name})
  set(${var} ${dir} PARENT_SCOPE)
endfunction()

function(velkar_add_module name)
  cmake_parse_arguments(M "" "CLASS_ID;TITLE;APPS_DIR" "SOURCES;EXPORTS" ${ARGN})
  if(NOT M_APPS_DIR)
    set(M_APPS_DIR ${VELKAR_APPS_DIR})
  endif()
  set(app_dir ${M_APPS_DIR}/${name})
  set_property(GLOBAL PROPERTY VELKAR_APP_DIR_${name} ${app_dir})
  set_property(GLOBAL APPEND PROPERTY VELKAR_MODULES ${name})

  set(exports AEEMod_Load ${VELKAR_ENTRY_POINTS} ${VELKAR_EGL_ALIASES} ${M_EXPORTS})
  list(JOIN exports ";\n    " export_lines)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  file(WRITE ${map} "{\n  global:\n    ${export_lines};\n  local:\n    *;\n};\n")
  set(export_list ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.txt)
  list(JOIN exports "\n" export_text)
  file(WRITE ${export_list} "${export_text}\n")

  add_library(${name} MODULE ${M_SOURCES})
  # Whole archive: nothing in a module refers to AEEMod_Load or the entry points, yet they are
  # what the module is for.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,velkar_frame>")
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${app_dir}
    LINK_DEPENDS ${map}
    VELKAR_EXPORT_LIST ${export_list})
  target_link_options(${name} PRIVATE
    -Wl,-Bsymbolic -Wl,--no-undefined -Wl,--as-needed -Wl,--version-script=${map})

  file(MAKE_DIRECTORY ${app_dir})
  file(WRITE ${app_dir}/manifest.txt
    "# velkar app manifest\nname = ${name}\nclass = ${M_CLASS_ID}\nmodule = ${name}.so\ntitle = ${M_TITLE}\n")
endfunction()
