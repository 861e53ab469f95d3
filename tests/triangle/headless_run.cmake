# headless_run.cmake - test side: velkar run velkar_01 headless must write the triangle's PNG
# and exit 0 under --strict (the applet leaves no object or block behind).
file(REMOVE_RECURSE ${OUT})
execute_process(
  COMMAND ${VELKAR} run velkar_01 --no-config --headless --strict --out ${OUT}
          --keys "tap select; frames 3; shot triangle.png; tap clr; tap clr"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "velkar exited with ${status}:\n${output}")
endif()
foreach(png velkar_01.png triangle.png)
  if(NOT EXISTS ${OUT}/${png})
    message(FATAL_ERROR "velkar wrote no ${png}:\n${output}")
  endif()
endforeach()
