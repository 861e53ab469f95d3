# user_settings.cmake - test side: a user's settings file in place (qvga, scale 2, landscape,
# its own out folder) changes none of the tests the tree makes, nor the update targets.
#
# Run as cmake -DBUILD=<build dir> -DCTEST=<ctest> -DNINJA=<ninja> -P user_settings.cmake. With
# the settings file at the default place (XDG_CONFIG_HOME and HOME) and VELKAR_NO_CONFIG unset:
#   - every golden test's own command (ctest --show-only), with its --out, --junit and -DOUT
#     moved into a folder of this test's, must pass, and so the triangle's headless run;
#   - every update target's own command (ninja -t commands: velkar test --update on the golden
#     definitions), run as the comparison it makes before it writes (without --update, its --out
#     moved likewise), must pass: the pictures it would write are the committed ones;
#   - the program tests that run velkar (the host inputs table, the command line, the settings
#     file, the window under Xvfb) pass in an inner ctest.
set(work ${BUILD}/tests/host/user_settings)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/xdg/velkar ${work}/home/.config/velkar)
set(settings "screen = \"qvga\"\nscale = 2\nlandscape = true\nout = \"${work}/user-out\"\n")
file(WRITE ${work}/xdg/velkar/config.toml "${settings}")
file(WRITE ${work}/home/.config/velkar/config.toml "${settings}")
set(ENV{XDG_CONFIG_HOME} ${work}/xdg)
set(ENV{HOME} ${work}/home)
unset(ENV{VELKAR_NO_CONFIG})
set(problems "")

# The golden tests and the triangle's headless run, by their own commands.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only=json-v1
                        -R "^(golden\\.|templates\\.applet_golden|triangle_headless_run)"
                OUTPUT_VARIABLE json RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed: ${status}")
endif()
string(JSON count LENGTH "${json}" tests)
if(count LESS 5)
  message(FATAL_ERROR "expected the golden tests and the triangle's run, found ${count} tests")
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  string(JSON length LENGTH "${json}" tests ${i} command)
  math(EXPR end "${length} - 1")
  set(command "")
  set(moveNext "")
  foreach(k RANGE ${end})
    string(JSON arg GET "${json}" tests ${i} command ${k})
    if(moveNext)
      set(arg ${work}/runs/${name}${moveNext})
      set(moveNext "")
    elseif(arg STREQUAL "--out")
      set(moveNext "/out")
    elseif(arg STREQUAL "--junit")
      set(moveNext ".junit.xml")
    elseif(arg MATCHES "^-DOUT=")
      set(arg -DOUT=${work}/runs/${name}/out)
    endif()
    list(APPEND command ${arg})
  endforeach()
  execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(APPEND problems "${name} failed (${status}) with the user's settings in place:\n${output}")
  endif()
endforeach()

# The update targets: the runs they make match the committed expectations, so that what they
# would write is what is there (run without --update, so that nothing in the tree is written).
foreach(target golden.velkar_01_update golden.velkar_02_update golden.velkar_03_update
               golden.velkar_02.keypad-medium_update templates.applet_golden_update)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t commands ${target}
                  OUTPUT_VARIABLE commands RESULT_VARIABLE status)
  string(REGEX MATCH "[^\n]* test [^\n]*--update[^\n]*" line "${commands}")
  if(NOT status EQUAL 0 OR NOT line)
    list(APPEND problems "no command for the update target ${target}")
    continue()
  endif()
  string(REPLACE " --update" "" line "${line}")
  string(REGEX REPLACE "--out [^ ]+" "--out ${work}/updates/${target}-out" line "${line}")
  execute_process(COMMAND sh -c "${line}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(APPEND problems "${target}'s runs differ from the expectations (${status}):\n${output}")
  endif()
endforeach()
if(EXISTS ${work}/user-out)
  list(APPEND problems "a run wrote into the user's out folder ${work}/user-out")
endif()

# The test programs that run velkar, under their own ctest properties.
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --output-on-failure -j4 --no-tests=error
                        -R "^(robustness\\.Rows/|Cli\\.|ConfigFile\\.|GoldenCli|WindowOnXvfb\\.(WithADisplayTheDefaultIsTheWindow|ARecordedWindowRunReplays))"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  list(APPEND problems "the program tests failed with the user's settings in place:\n${output}")
endif()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
