# One scenario of the command line's extra outputs (see CliOutputTests.cmake).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run expected_code)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "${ARGN}\nexit code ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect_same actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${actual} differs from ${expected}")
  endif()
endfunction()

if(SCENARIO STREQUAL "template_round_trip")
  # The template is the sample data file of the window's defaults, and
  # calculating it gives the default report.
  # Straight into the file: CMake would turn CR LF into LF in a variable.
  execute_process(COMMAND ${CLI} template --decimal-separator .
    OUTPUT_FILE ${WORK_DIR}/die.txt RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "template: exit code ${code}")
  endif()
  expect_same(${WORK_DIR}/die.txt ${GOLDEN_DIR}/default.dat.txt)
  run(0 ${CLI} --decimal-separator . die.txt -o report.txt)
  expect_same(${WORK_DIR}/report.txt ${GOLDEN_DIR}/default.report.txt)

elseif(SCENARIO STREQUAL "outputs_leave_report_alone")
  run(0 ${CLI} --decimal-separator . ${GOLDEN_DIR}/default_gf.dat.txt -o report.txt
      --json r.json --csv r.csv)
  expect_same(${WORK_DIR}/report.txt ${GOLDEN_DIR}/default_gf.report.txt)
  file(READ ${WORK_DIR}/r.json json)
  string(JSON status GET "${json}" outcome status)
  string(JSON divisions GET "${json}" inputs DivisionCount)
  if(NOT status STREQUAL "finished" OR NOT divisions EQUAL 20)
    message(FATAL_ERROR "JSON outcome '${status}', ${divisions} divisions")
  endif()
  file(STRINGS ${WORK_DIR}/r.csv rows)
  list(LENGTH rows count)
  if(NOT count EQUAL 21)
    message(FATAL_ERROR "CSV has ${count} lines, expected 21")
  endif()
  # A calculation that does not finish writes no extra output.
  run(1 ${CLI} --decimal-separator . ${GOLDEN_DIR}/div9_message.dat.txt -o refused.txt
      --json refused.json)
  if(EXISTS ${WORK_DIR}/refused.json)
    message(FATAL_ERROR "JSON written for a refused calculation")
  endif()

elseif(SCENARIO STREQUAL "outputs_to_standard_output")
  # "-" writes an output to standard output, as -o - does the report, with the
  # summary moved to standard error; two outputs there are refused.
  run(0 ${CLI} --decimal-separator . -o report.txt --json r.json --csv r.csv)
  foreach(kind json csv)
    run(0 ${CLI} --decimal-separator . -o report.txt --${kind} -)
    file(READ ${WORK_DIR}/r.${kind} expected)
    if(NOT out STREQUAL expected)
      message(FATAL_ERROR "--${kind} - printed:\n${out}")
    endif()
    if(NOT err MATCHES "^Report: ")
      message(FATAL_ERROR "--${kind} -: the summary is not on standard error:\n${err}")
    endif()
  endforeach()
  file(REMOVE ${WORK_DIR}/report.txt ${WORK_DIR}/r.json ${WORK_DIR}/r.csv)
  foreach(pair "-o;--json" "--json;--csv" "-o;--csv")
    list(GET pair 0 first)
    list(GET pair 1 second)
    run(64 ${CLI} ${first} - ${second} -)
    file(GLOB written ${WORK_DIR}/*)
    if(written OR NOT out STREQUAL "")
      message(FATAL_ERROR "${first} - ${second} -: wrote ${written}${out}")
    endif()
  endforeach()

elseif(SCENARIO STREQUAL "batch_folder")
  # The stored cases: three finish, two faults and two refusals; the stored
  # reports in the folder are not taken as inputs.
  run(5 ${CLI} batch ${GOLDEN_DIR} --out out -j 2 --decimal-separator .)
  if(NOT out MATCHES "3 of 7 data files finished")
    message(FATAL_ERROR "unexpected output: ${out}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "a progress bar was drawn although standard error is no terminal")
  endif()
  file(READ ${WORK_DIR}/out/summary.csv summary)
  string(REGEX MATCHALL "\n" rows "${summary}")
  list(LENGTH rows count)
  if(NOT count EQUAL 8)
    message(FATAL_ERROR "summary has ${count} lines, expected 8")
  endif()
  foreach(name default default_gf div10 lip05_partial q0_input_only)
    expect_same(${WORK_DIR}/out/${name}.report.txt ${GOLDEN_DIR}/${name}.report.txt)
  endforeach()
  run(0 ${CLI} batch ${GOLDEN_DIR}/div10.dat.txt --out single --decimal-separator .)
  run(64 ${CLI} batch ${WORK_DIR}/missing.txt --out out)

elseif(SCENARIO STREQUAL "plot_needs_svg_or_png")
  run(64 ${CLI} --plot chart.pdf)
  if(EXISTS ${WORK_DIR}/result.txt)
    message(FATAL_ERROR "calculated although the usage was wrong")
  endif()

elseif(SCENARIO STREQUAL "plot_without_display")
  # No display at all: the chart is still drawn.
  run(0 ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
      ${CLI} --decimal-separator , -o report.txt --plot chart.svg)
  file(READ ${WORK_DIR}/chart.svg svg LIMIT 4096)
  if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "chart.svg is no SVG")
  endif()

elseif(SCENARIO STREQUAL "design_data_file_in_window")
  # The designed die spreads evenly to round-off, and the data file of its
  # nearest straight tapers calculates in the window's way clearly better
  # than the default die (uniformity 0.9616).
  run(0 ${CLI} design --decimal-separator . --data-file designed.txt -o design.txt
      --json design.json --csv design.csv)
  file(READ ${WORK_DIR}/design.json json)
  string(JSON deviation GET "${json}" check largest_deviation)
  string(JSON adjust GET "${json}" check lip_adjustment_needed)
  if(deviation GREATER 1e-12 OR adjust)
    message(FATAL_ERROR "designed die deviates by ${deviation}, adjustment ${adjust}")
  endif()
  file(READ ${WORK_DIR}/design.txt text)
  string(FIND "${out}" "${text}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "-o differs from what was printed")
  endif()
  file(STRINGS ${WORK_DIR}/design.csv rows)
  list(LENGTH rows count)
  if(NOT count EQUAL 21)
    message(FATAL_ERROR "CSV has ${count} lines, expected 21")
  endif()
  run(0 ${CLI} --decimal-separator . designed.txt -o report.txt)
  file(READ ${WORK_DIR}/report.txt report)
  string(REGEX MATCH "Uniformity \\(1-SD, dimensionless\\) *= *([0-9.]+)" found "${report}")
  if(NOT CMAKE_MATCH_1 GREATER 0.99)
    message(FATAL_ERROR "uniformity of the designed data file: '${CMAKE_MATCH_1}'")
  endif()

elseif(SCENARIO STREQUAL "design_refusal_writes_nothing")
  run(1 ${CLI} design --inlet-pressure 1 -o design.txt --json design.json --csv design.csv
      --data-file designed.txt)
  if(NOT err MATCHES "No design: no positive slit\\(1\\) length exists at segment 1")
    message(FATAL_ERROR "message: ${err}")
  endif()
  foreach(name design.txt design.json design.csv designed.txt)
    if(EXISTS ${WORK_DIR}/${name})
      message(FATAL_ERROR "${name} written for a refused design")
    endif()
  endforeach()
  run(64 ${CLI} design --slit1-end 2 --inlet-pressure 5)
  run(64 ${CLI} design --radius-min 1)
  run(64 ${CLI} design --manifold coat-hanger)

elseif(SCENARIO STREQUAL "design_plot")
  run(0 ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
      ${CLI} design --manifold constant-shear --path inclined --plot design.svg)
  file(READ ${WORK_DIR}/design.svg svg LIMIT 4096)
  if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "design.svg is no SVG")
  endif()

else()
  message(FATAL_ERROR "unknown scenario ${SCENARIO}")
endif()
