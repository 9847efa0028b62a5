# The command line's extra outputs and subcommands, end to end. Each case
# runs in its own folder.
function(corvalith_cli_test name)
  add_test(NAME cli.${name}
    COMMAND ${CMAKE_COMMAND}
      -DCLI=$<TARGET_FILE:corvalith-cli>
      -DGOLDEN_DIR=${GOLDEN_DIR}
      -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/docs/examples
      -DSCENARIO=${name}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cli/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunCliScenario.cmake)
endfunction()

corvalith_cli_test(template_round_trip)
corvalith_cli_test(outputs_leave_report_alone)
corvalith_cli_test(outputs_to_standard_output)
corvalith_cli_test(options_before_a_command)
corvalith_cli_test(help_lists_every_command)
corvalith_cli_test(batch_folder)
corvalith_cli_test(plot_needs_svg_or_png)
corvalith_cli_test(design_data_file_in_window)
corvalith_cli_test(design_refusal_writes_nothing)
if(CORVALITH_BUILD_GUI)
  corvalith_cli_test(plot_without_display)
  set_tests_properties(cli.plot_without_display PROPERTIES LABELS gui RUN_SERIAL TRUE)
  corvalith_cli_test(design_plot)
  set_tests_properties(cli.design_plot PROPERTIES LABELS gui RUN_SERIAL TRUE)
  corvalith_cli_test(thermal_plot)
  set_tests_properties(cli.thermal_plot PROPERTIES LABELS gui RUN_SERIAL TRUE)
endif()

# corvalith-cli bolts: outputs, refusals and its chart.
function(corvalith_bolts_test name)
  add_test(NAME cli.${name}
    COMMAND ${CMAKE_COMMAND}
      -DCLI=$<TARGET_FILE:corvalith-cli>
      -DGOLDEN_DIR=${GOLDEN_DIR}
      -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/docs/examples
      -DSCENARIO=${name}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cli/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunBoltsScenario.cmake)
endfunction()
corvalith_bolts_test(bolts_outputs)
corvalith_bolts_test(bolts_refusals)
corvalith_bolts_test(bolts_measured)
corvalith_bolts_test(bolts_bump)
if(CORVALITH_BUILD_GUI)
  corvalith_bolts_test(bolts_plot)
  set_tests_properties(cli.bolts_plot PROPERTIES LABELS gui RUN_SERIAL TRUE)
endif()

# Every program tells the version of project(), without a display.
set(versioned corvalith-cli)
if(CORVALITH_BUILD_GUI)
  list(APPEND versioned corvalith corvalith-workbench corvalith-plot)
endif()
foreach(program ${versioned})
  add_test(NAME version.${program}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DVERSION=${PROJECT_VERSION}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunVersion.cmake)
endforeach()
