# velkar.cmake - how an applet module and its app folder are built: by the project's own tree and,
# installed with the kit, by find_package(Velkar) in an applet author's project (one file, both).
#
# An app folder holds one module, its manifest and its data files:
#   ${VELKAR_APPS_DIR}/<name>/<name>.so, manifest.txt, data files
# velkar_add_module(<name> CLASS <id> [TITLE <text>] SOURCES ... [DATA file...] [EXPORTS sym...]
#                   [APPS_DIR dir])          (CLASS_ID is the same as CLASS)
# makes the MODULE library <name>: the frame linked in, every symbol hidden but AEEMod_Load, the
# GL ES and EGL entry points of frame/gl_entry_points.def, the four _egl aliases and EXPORTS;
# bound to its own definitions (-Bsymbolic), so its GL calls reach its own binding even in a
# process that has Mesa loaded; and no system GL or EGL library among its needed libraries.
# DATA files are copied into the app folder; the sources see the class as VELKAR_APP_CLASS_ID.
# velkar_app_dir(<name> <var>) answers the app folder, for the rules that put data files there.
# velkar_add_golden_test(<test> DEFINITIONS <file-or-folder>... [JOBS n]) makes `velkar test` on
# those test definitions a ctest test (label golden), the app names in them found in the build's
# app folders (VELKAR_APPS); <test>_update runs it with --update, and the target update_golden
# runs every such update. The older form
# velkar_add_golden_test(<test> APP <name> SCRIPT <file> EXPECT <dir> [DEVICE name|file]
#                        [DEPTH 16|32] [SCREEN WxH] [TOLERANCE n]) writes a definition of that
# one test (the app headless under --strict on the device: a profile's name, or a profile file,
# a path or NAME.toml relative to the calling folder; DEPTH and SCREEN change it; its shots
# against the PNGs in EXPECT, {device} in it the device's name) into the build and does the same.
# Neither reads the user's settings file or device profiles: velkar test gives every run
# --no-config.
# The global property VELKAR_MODULES lists every module made so far (tests/ is added last).
#
# Who includes this file says first where the frame is (the tree's own targets by default):
#   VELKAR_ENTRY_POINTS_FILE  gl_entry_points.def
#   VELKAR_FRAME_LIBRARY      the frame's static library target
#   VELKAR_PROGRAM            the velkar program target, for the golden tests

if(NOT VELKAR_ENTRY_POINTS_FILE)
  set(VELKAR_ENTRY_POINTS_FILE ${PROJECT_SOURCE_DIR}/frame/gl_entry_points.def)
endif()
if(NOT VELKAR_FRAME_LIBRARY)
  set(VELKAR_FRAME_LIBRARY velkar_frame)
endif()
if(NOT VELKAR_PROGRAM)
  set(VELKAR_PROGRAM velkar)
endif()
set(VELKAR_APPS_DIR ${PROJECT_BINARY_DIR}/apps CACHE INTERNAL "Where the app folders are laid out")

file(STRINGS ${VELKAR_ENTRY_POINTS_FILE} _velkar_entry_lines REGEX "^VELKAR_E?GL_ENTRY\\(")
set(VELKAR_ENTRY_POINTS "")
foreach(line IN LISTS _velkar_entry_lines)
  string(REGEX REPLACE "^VELKAR_E?GL_ENTRY\\([^,]+, ([A-Za-z0-9_]+),.*" "\\1" entry "${line}")
  list(APPEND VELKAR_ENTRY_POINTS ${entry})
endforeach()
set(VELKAR_ENTRY_POINTS ${VELKAR_ENTRY_POINTS} CACHE INTERNAL "GL ES and EGL entry points")
set(VELKAR_EGL_ALIASES _eglGetDisplay _eglCreateWindowSurface _eglCreatePixmapSurface _eglCopyBuffers
    CACHE INTERNAL "Underscore aliases of four EGL entry points")

# The version script of a module exporting AEEMod_Load, the entry points, the aliases and extras.
function(velkar_write_version_script path)
  set(exports AEEMod_Load ${VELKAR_ENTRY_POINTS} ${VELKAR_EGL_ALIASES} ${ARGN})
  list(JOIN exports ";\n    " export_lines)
  file(WRITE ${path} "{\n  global:\n    ${export_lines};\n  local:\n    *;\n};\n")
endfunction()

function(velkar_app_dir name var)
  get_property(dir GLOBAL PROPERTY VELKAR_APP_DIR_${name})
  set(${var} ${dir} PARENT_SCOPE)
endfunction()

function(velkar_add_module name)
  cmake_parse_arguments(M "" "CLASS;CLASS_ID;TITLE;APPS_DIR" "SOURCES;DATA;EXPORTS" ${ARGN})
  if(M_CLASS_ID)
    set(M_CLASS ${M_CLASS_ID})
  endif()
  if(NOT M_CLASS)
    message(FATAL_ERROR "velkar_add_module(${name}): CLASS <id> is missing (the applet's class, e.g. 0x0101F001)")
  endif()
  if(NOT M_SOURCES)
    message(FATAL_ERROR "velkar_add_module(${name}): SOURCES is missing")
  endif()
  if(NOT M_TITLE)
    set(M_TITLE ${name})
  endif()
  if(NOT M_APPS_DIR)
    set(M_APPS_DIR ${VELKAR_APPS_DIR})
  endif()
  set(app_dir ${M_APPS_DIR}/${name})
  set_property(GLOBAL PROPERTY VELKAR_APP_DIR_${name} ${app_dir})
  set_property(GLOBAL APPEND PROPERTY VELKAR_MODULES ${name})

  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map)
  velkar_write_version_script(${map} ${M_EXPORTS})
  set(exports AEEMod_Load ${VELKAR_ENTRY_POINTS} ${VELKAR_EGL_ALIASES} ${M_EXPORTS})
  set(export_list ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.txt)
  list(JOIN exports "\n" export_text)
  file(WRITE ${export_list} "${export_text}\n")

  add_library(${name} MODULE ${M_SOURCES})
  # Whole archive: nothing in a module refers to AEEMod_Load or the entry points, yet they are
  # what the module is for.
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${VELKAR_FRAME_LIBRARY}>")
  target_compile_definitions(${name} PRIVATE VELKAR_APP_CLASS_ID=${M_CLASS})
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
    "# velkar app manifest\nname = ${name}\nclass = ${M_CLASS}\nmodule = ${name}.so\ntitle = ${M_TITLE}\n")

  if(M_DATA)
    set(copies "")
    foreach(file IN LISTS M_DATA)
      get_filename_component(source ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      get_filename_component(file_name ${file} NAME)
      add_custom_command(OUTPUT ${app_dir}/${file_name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${app_dir}/${file_name}
        DEPENDS ${source}
        COMMENT "Copying ${file_name} into the app folder of ${name}"
        VERBATIM)
      list(APPEND copies ${app_dir}/${file_name})
    endforeach()
    add_custom_target(${name}_data ALL DEPENDS ${copies})
    add_dependencies(${name} ${name}_data)
  endif()
endfunction()

# A TOML string of text: literal (no escapes) unless it holds a single quote.
function(_velkar_toml_string text var)
  if(text MATCHES "'")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${var} "\"${text}\"" PARENT_SCOPE)
  else()
    set(${var} "'${text}'" PARENT_SCOPE)
  endif()
endfunction()

function(velkar_add_golden_test test)
  cmake_parse_arguments(G "" "APP;SCRIPT;EXPECT;DEVICE;DEPTH;SCREEN;TOLERANCE;JOBS" "DEFINITIONS"
    ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/golden/${test})
  set(depends "")
  if(G_DEFINITIONS)
    set(definitions "")
    foreach(d IN LISTS G_DEFINITIONS)
      get_filename_component(d ${d} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND definitions ${d})
    endforeach()
  elseif(G_APP AND G_SCRIPT AND G_EXPECT)
    velkar_app_dir(${G_APP} app_dir)
    if(NOT app_dir)
      message(FATAL_ERROR "velkar_add_golden_test(${test}): no module ${G_APP} (velkar_add_module first)")
    endif()
    get_filename_component(script ${G_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(expect ${G_EXPECT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    foreach(value test app_dir script expect)
      _velkar_toml_string("${${value}}" ${value}_toml)
    endforeach()
    set(text "# Written by velkar_add_golden_test(${test}) from its arguments.\n")
    string(APPEND text "name = ${test_toml}\napp = ${app_dir_toml}\nscript = ${script_toml}\n")
    string(APPEND text "expect = ${expect_toml}\n")
    if(G_DEVICE)
      # A profile file as velkar tells one from a name: a path, or a name ending in .toml.
      if(G_DEVICE MATCHES "/" OR G_DEVICE MATCHES "\\.toml$")
        get_filename_component(G_DEVICE ${G_DEVICE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      endif()
      _velkar_toml_string("${G_DEVICE}" device_toml)
      string(APPEND text "device = ${device_toml}\n")
    endif()
    if(G_DEPTH)
      string(APPEND text "depth = ${G_DEPTH}\n")
    endif()
    if(G_SCREEN)
      string(APPEND text "screen = \"${G_SCREEN}\"\n")
    endif()
    if(G_TOLERANCE)
      string(APPEND text "tolerance = ${G_TOLERANCE}\n")
    endif()
    set(definitions ${out}.test.toml)
    file(CONFIGURE OUTPUT ${definitions} CONTENT "${text}" @ONLY)
    set(depends ${G_APP})
  else()
    message(FATAL_ERROR "velkar_add_golden_test(${test}): DEFINITIONS, or APP, SCRIPT and EXPECT, are needed")
  endif()
  set(args test ${definitions} --out ${out})
  if(G_JOBS)
    list(APPEND args -j ${G_JOBS})
  endif()
  add_test(NAME ${test} COMMAND ${VELKAR_PROGRAM} ${args} --junit ${out}.junit.xml)
  # The apps by name from this build; no display: a run without one is the same everywhere.
  set_tests_properties(${test} PROPERTIES LABELS golden
    ENVIRONMENT "VELKAR_APPS=${VELKAR_APPS_DIR};DISPLAY=;WAYLAND_DISPLAY=;SDL_VIDEODRIVER=")
  add_custom_target(${test}_update
    COMMAND ${CMAKE_COMMAND} -E env VELKAR_APPS=${VELKAR_APPS_DIR}
            $<TARGET_FILE:${VELKAR_PROGRAM}> ${args} --update
    COMMENT "Writing the expectations of ${test}"
    VERBATIM)
  # The apps its definitions may name: the one of the older form, else every module so far.
  if(NOT depends)
    get_property(depends GLOBAL PROPERTY VELKAR_MODULES)
  endif()
  if(depends)
    add_dependencies(${test}_update ${depends})
  endif()
  if(NOT TARGET update_golden)
    add_custom_target(update_golden)
  endif()
  add_dependencies(update_golden ${test}_update)
endfunction()
