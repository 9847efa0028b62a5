# Runs the command line on DATA in a fresh WORK_DIR and checks the exit code,
# the first line of standard error and the report against EXPECTED (no
# report at all when EXPECTED is empty).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${CLI} --decimal-separator . ${DATA} -o report.txt
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT code EQUAL EXIT_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT_CODE}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT "${MESSAGE}" STREQUAL "")
  string(REGEX REPLACE "\n.*" "" first_line "${err}")
  if(NOT first_line STREQUAL MESSAGE)
    message(FATAL_ERROR "message '${first_line}', expected '${MESSAGE}'")
  endif()
endif()
if("${EXPECTED}" STREQUAL "")
  if(EXISTS ${WORK_DIR}/report.txt)
    message(FATAL_ERROR "a report was written although the calculation was refused")
  endif()
else()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/report.txt ${EXPECTED}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "report ${WORK_DIR}/report.txt differs from ${EXPECTED}")
  endif()
endif()
