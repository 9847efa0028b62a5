# PROGRAM --version prints "NAME VERSION" and exits 0, without a display.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    ${PROGRAM} --version
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
get_filename_component(name ${PROGRAM} NAME)
if(NOT code EQUAL 0 OR NOT out STREQUAL "${name} ${VERSION}\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "${name} --version: exit code ${code}\nstdout: ${out}\nstderr: ${err}")
endif()
