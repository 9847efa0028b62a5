# --help and --version of the Qt programs: without a display, in the C
# locale, before any window or platform plugin is asked for.
foreach(program corvalith corvalith-workbench corvalith-plot)
  foreach(option --version --help)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
        --unset=QT_QPA_PLATFORM LC_ALL=C LANG=C ${BUILD_DIR}/${program} ${option}
      RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0 OR NOT err STREQUAL "")
      message(FATAL_ERROR "${program} ${option}: exit code ${code}\n${out}\n${err}")
    endif()
    if(option STREQUAL "--version" AND NOT out STREQUAL "${program} ${VERSION}\n")
      message(FATAL_ERROR "${program} --version printed '${out}', not '${program} ${VERSION}'")
    endif()
    if(option STREQUAL "--help" AND NOT out MATCHES "^Usage: ${program} .*--version")
      message(FATAL_ERROR "${program} --help printed no usage naming --version:\n${out}")
    endif()
  endforeach()
endforeach()
