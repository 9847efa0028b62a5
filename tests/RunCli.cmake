# Runs the command line with ARGS in a fresh WORK_DIR and checks its exit
# code and standard error. A file named "result.txt" written there must match
# the default golden report; WRITES_NOTHING: no file may be written at all.
string(REPLACE "|" ";" ARGS "${ARGS}")
string(REPLACE "<semicolon>" "\\;" ARGS "${ARGS}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${ENV} ${CLI} ${ARGS}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT code EQUAL EXIT_CODE)
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT_CODE}\nstdout:\n${out}\nstderr:\n${err}")
endif()
string(REGEX REPLACE "\n$" "" err "${err}")
if(FIRST_LINE)
  string(REGEX REPLACE "\n.*" "" err "${err}")
else()
  string(REPLACE "\n" "|" err "${err}")
endif()
if(NOT err STREQUAL STDERR)
  message(FATAL_ERROR "standard error '${err}', expected '${STDERR}'")
endif()
if(WRITES_NOTHING)
  file(GLOB written ${WORK_DIR}/*)
  if(written)
    message(FATAL_ERROR "a refusal wrote ${written}")
  endif()
endif()
if(EXISTS ${WORK_DIR}/result.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/result.txt ${GOLDEN_DIR}/default.report.txt
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "result.txt differs from the default golden report")
  endif()
endif()
if(EXISTS ${WORK_DIR}/comma.txt)
  file(STRINGS ${WORK_DIR}/comma.txt lines REGEX "Die Length")
  if(NOT lines MATCHES "=  32,50")
    message(FATAL_ERROR "comma report line: ${lines}")
  endif()
endif()
