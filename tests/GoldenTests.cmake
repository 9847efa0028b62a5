# The command line against stored reports, byte for byte. Each case runs in
# its own folder so no two tests share an output file.
set(GOLDEN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/golden)

function(corvalith_golden_test name exit_code message)
  set(data ${GOLDEN_DIR}/${name}.dat.txt)
  if(NOT EXISTS ${data})
    message(FATAL_ERROR "golden case ${name}: missing input ${data}")
  endif()
  set(expected ${GOLDEN_DIR}/${name}.report.txt)
  if(NOT EXISTS ${expected})
    set(expected "")
  endif()
  add_test(NAME golden.${name}
    COMMAND ${CMAKE_COMMAND}
      -DCLI=$<TARGET_FILE:corvalith-cli>
      -DDATA=${data}
      -DEXPECTED=${expected}
      -DEXIT_CODE=${exit_code}
      -DMESSAGE=${message}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/golden/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunGolden.cmake)
endfunction()

corvalith_golden_test(default 0 "")
corvalith_golden_test(default_gf 0 "")
corvalith_golden_test(div10 0 "")
corvalith_golden_test(lip05_partial 2 "不正な浮動小数点数演算命令.")
corvalith_golden_test(q0_input_only 2 "0 による浮動小数点数除算.")
corvalith_golden_test(div9_message 1 "Number ot Division is not enough ( <10 ) !")
corvalith_golden_test(div5_q_abc 1 "'abc' は浮動小数点数ではありません.")

# The command line's messages and exit codes. STDERR is the whole of standard
# error (lines joined by "|"), or its first line when FIRST_LINE is given. An
# argument that is a semicolon is written <semicolon>: CMake lists split on it.
function(corvalith_cli_test name)
  cmake_parse_arguments(T "FIRST_LINE;WRITES_NOTHING" "EXIT;STDERR;ENV" "ARGS" ${ARGN})
  string(REPLACE ";" "|" args "${T_ARGS}")
  add_test(NAME cli.${name}
    COMMAND ${CMAKE_COMMAND}
      -DCLI=$<TARGET_FILE:corvalith-cli>
      "-DARGS=${args}"
      -DEXIT_CODE=${T_EXIT}
      "-DSTDERR=${T_STDERR}"
      -DFIRST_LINE=${T_FIRST_LINE}
      -DWRITES_NOTHING=${T_WRITES_NOTHING}
      "-DENV=${T_ENV}"
      -DGOLDEN_DIR=${GOLDEN_DIR}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/cli/${name}
      -P ${CMAKE_CURRENT_SOURCE_DIR}/RunCli.cmake)
endfunction()

corvalith_cli_test(help EXIT 0 STDERR "" ARGS --help)
corvalith_cli_test(unknown_option EXIT 64 STDERR "The following argument was not expected: --bogus" FIRST_LINE ARGS --bogus)
# Only the two separators regional settings give; any other is refused
# before anything is written, whichever command is given it.
set(separator_refusal "--decimal-separator: must be \".\" or \",\"")
foreach(case
    "two_character_separator|ab"
    "digit_separator|5"
    "semicolon_separator|<semicolon>"
    "letter_separator|x"
    "template_separator|x|template"
    "design_separator|<semicolon>|design|-o|design.txt"
    "batch_separator|x|batch|--out|out|${GOLDEN_DIR}/div10.dat.txt"
    "bolts_separator|5|bolts|--pitch|25|--first|12|--lead|0.5|-o|bolts.txt")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case name separator)
  corvalith_cli_test(${name} EXIT 64 FIRST_LINE WRITES_NOTHING STDERR "${separator_refusal}"
    ARGS ${case} --decimal-separator ${separator})
endforeach()
# A number too large for a double is told as the window tells it in a field.
set(beyond "the value lies beyond the range of a double")
corvalith_cli_test(viscosity_beyond_double EXIT 1 WRITES_NOTHING
  STDERR "--viscosity: ${beyond} (1e400 given)" ARGS --viscosity 1e400)
corvalith_cli_test(fit_shear_rate_beyond_double EXIT 1 WRITES_NOTHING
  STDERR "--shear-rate: ${beyond} (1e400 given)" ARGS fit-fluid curve.csv --shear-rate 1e400)
corvalith_cli_test(design_option_beyond_double EXIT 64 FIRST_LINE WRITES_NOTHING
  STDERR "--slit1-end: ${beyond}" ARGS design --slit1-end 1e400 -o design.txt)
corvalith_cli_test(bolts_option_beyond_double EXIT 64 WRITES_NOTHING
  STDERR "--pitch: ${beyond}, not '1e400'" ARGS bolts --pitch 1e400 --first 0 --lead 1)
corvalith_cli_test(missing_data_file EXIT 1 STDERR "Data file can not open!" ARGS no-such-file.txt)
corvalith_cli_test(folder_as_data_file EXIT 1 STDERR "Data file can not open!" ARGS .)
corvalith_cli_test(report_in_missing_folder EXIT 3 STDERR "File can not open!" ARGS -o no-such-folder/result.txt)
corvalith_cli_test(report_to_full_device EXIT 3 STDERR "The report file \"/dev/full\" could not be written: No space left on device." ARGS -o /dev/full)
corvalith_cli_test(comma_separator EXIT 0 STDERR "" ARGS --decimal-separator , -o comma.txt)
corvalith_cli_test(separator_from_regional_settings EXIT 0 STDERR "" ENV LC_NUMERIC=de_DE.UTF-8 ARGS -o comma.txt)
corvalith_cli_test(defaults_in_pa_s EXIT 0 STDERR "" ARGS -o result.txt)
