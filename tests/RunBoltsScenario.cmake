# One scenario of `corvalith-cli bolts` end to end (see CliOutputTests.cmake).
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(die --pitch 25.4 --first 12.7 --lead 0.5 --decimal-separator .)

function(run expected_code)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "${ARGN}\nexit code ${code}, expected ${expected_code}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# A file of `rows` lines "j,2.4" for j from `from` to `to`.
function(openings_file name from to)
  set(text "")
  foreach(j RANGE ${from} ${to})
    string(APPEND text "${j},2.4\n")
  endforeach()
  file(WRITE ${WORK_DIR}/${name} "${text}")
endfunction()

if(SCENARIO STREQUAL "bolts_outputs")
  run(0 ${CLI} bolts ${die} --sensitivity -o table.txt --csv b.csv --json b.json)
  if(EXISTS ${WORK_DIR}/result.txt)
    message(FATAL_ERROR "the bolt schedule wrote a report")
  endif()
  file(STRINGS ${WORK_DIR}/b.csv rows)
  list(LENGTH rows count)
  list(GET rows 0 header)
  if(NOT count EQUAL 14 OR NOT header STREQUAL "bolt,x_mm,current_mm,target_mm,change_um,turns,degrees,travel_um,direction")
    message(FATAL_ERROR "CSV: ${count} lines, header '${header}'")
  endif()
  file(READ ${WORK_DIR}/b.json json)
  string(JSON format GET "${json}" format)
  string(JSON bolts LENGTH "${json}" bolts)
  string(JSON columns LENGTH "${json}" sensitivity)
  string(JSON segments LENGTH "${json}" sensitivity 12)
  string(JSON direction GET "${json}" bolts 0 direction)
  if(NOT format STREQUAL "corvalith-bolts" OR NOT bolts EQUAL 13 OR NOT columns EQUAL 13
     OR NOT segments EQUAL 20 OR NOT direction STREQUAL "out")
    message(FATAL_ERROR "JSON: ${format}, ${bolts} bolts, ${columns}x${segments}, ${direction}")
  endif()
  file(READ ${WORK_DIR}/table.txt table)
  if(NOT table MATCHES "bolt +x_mm +current_mm +target_mm +gap_change_um +travel_um +turns +degrees +direction"
     OR NOT table MATCHES "Target: uniform outflow"
     OR NOT table MATCHES "largest deviation 0\\.103 % of the mean outflow"
     OR NOT table MATCHES "Outflow slope per turn out")
    message(FATAL_ERROR "table.txt:\n${table}")
  endif()
  # Once set to its targets, the lip needs nothing more: the schedule's own
  # CSV, read as the current openings, leaves every bolt.
  run(0 ${CLI} bolts ${die} --current b.csv --neighbour 0.3)
  if(out MATCHES "out \\(opens\\)|in \\(closes\\)" OR NOT out MATCHES "leave")
    message(FATAL_ERROR "bolts still to turn:\n${out}")
  endif()

elseif(SCENARIO STREQUAL "bolts_refusals")
  openings_file(missing.csv 1 12)
  openings_file(extra.csv 1 14)
  openings_file(twice.csv 1 13)
  file(APPEND ${WORK_DIR}/twice.csv "7,2.5\n")
  file(WRITE ${WORK_DIR}/small.csv "1,0.3\n0.3,1\n")
  set(zero "")
  foreach(i RANGE 1 13)
    set(row "")
    foreach(j RANGE 1 13)
      if(i EQUAL j AND NOT i EQUAL 5)
        list(APPEND row 1)
      else()
        list(APPEND row 0)
      endif()
    endforeach()
    string(REPLACE ";" "," row "${row}")
    string(APPEND zero "${row}\n")
  endforeach()
  file(WRITE ${WORK_DIR}/zero.csv "${zero}")
  set(ones 1,1,1,1,1,1,1,1,1,1,1,1)
  file(WRITE ${WORK_DIR}/flat.csv "0,100\n100,100\n200,100\n300,100\n")
  file(WRITE ${WORK_DIR}/falling.csv "position,thickness\n10,100\n5,100\n")
  file(WRITE ${WORK_DIR}/thin.csv "0;100\n10;100\n\n20;0\n")
  file(WRITE ${WORK_DIR}/single.csv "mm,um\n10,100\n")
  file(WRITE ${WORK_DIR}/narrow.csv "10,100\n20,101\n30,100\n")
  # exit code | what the message must say | arguments after the die's (";" inside as "|")
  set(cases
    "64|--pitch must be a positive number|--pitch|0"
    "64|--pitch must be a positive number|--pitch|abc"
    "64|--lead must be a positive number|--lead|-0.5"
    "64|--transmission must lie in (0, 1|--transmission|1.5"
    "64|--min-turn must be 0 or more|--min-turn|1/0"
    "64|--neighbour must be gap ratios|--neighbour|0.3,x"
    "64|excludes|--neighbour|0.3|--influence|small.csv"
    "1|--first 400 puts no bolt within the die|--first|400"
    "1|no opening for bolt 13|--current|missing.csv"
    "1|bolt 14 is not on the die|--current|extra.csv"
    "1|line 14: bolt 7 again (first on line 7)|--current|twice.csv"
    "1|--current nofile.csv: the file can not be opened: No such file or directory|--current|nofile.csv"
    "1|2 rows for 13 bolts|--influence|small.csv"
    "1|the diagonal is 0 at bolt 5|--influence|zero.csv"
    "1|influence matrix is singular|--neighbour|${ones}"
    "1|--neighbour 0.6: the influence matrix is not diagonally dominant at bolt 2|--neighbour|0.6"
    "64|excludes|--converged|--classic-targets"
    "64|requires --measured|--target|flat.csv"
    "64|excludes|--measured|flat.csv|--sheet-width|600|--neck-in|20"
    "64|--trim must be 0 or more mm|--measured|flat.csv|--trim|-1"
    "1|--measured falling.csv: line 3: position 5 mm is not beyond 10 mm on line 2|--measured|falling.csv"
    "1|--measured thin.csv: line 4: thickness '0' is not a positive number of um|--measured|thin.csv"
    "1|--measured single.csv: line 2: the only point|--measured|single.csv"
    "1|--measured narrow.csv: line 3: the profile reaches 1 bolt|--measured|narrow.csv|--sheet-width|650"
    "1|--target falling.csv: line 3|--measured|flat.csv|--target|falling.csv"
  )
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(POP_FRONT fields code says)
    # The die's bolts where the case does not give its own.
    set(args ${fields})
    foreach(option pitch 25.4 first 12.7 lead 0.5)
      if(option MATCHES "^[a-z]+$")
        set(name ${option})
      elseif(NOT "--${name}" IN_LIST fields)
        list(APPEND args --${name} ${option})
      endif()
    endforeach()
    run(${code} ${CLI} bolts ${args} --decimal-separator . -o t.txt --csv c.csv --json j.json)
    string(FIND "${err}" "${says}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${fields}: message '${err}' does not say '${says}'")
    endif()
    foreach(output t.txt c.csv j.json result.txt)
      if(EXISTS ${WORK_DIR}/${output})
        message(FATAL_ERROR "${fields}: ${output} written although refused")
      endif()
    endforeach()
  endforeach()
  # A calculation that faults gives its usual message and exit code.
  run(2 ${CLI} bolts ${GOLDEN_DIR}/lip05_partial.dat.txt ${die} --csv c.csv)
  if(EXISTS ${WORK_DIR}/c.csv)
    message(FATAL_ERROR "CSV written although the calculation faulted")
  endif()

elseif(SCENARIO STREQUAL "bolts_measured")
  # The README's worked example: a profile the network made at the initial
  # lip, with the scanner's noise; the turns even it out to about 0.1 %.
  run(0 ${CLI} bolts ${die} --measured ${EXAMPLES_DIR}/measured-profile.csv
      -o table.txt --csv b.csv --json b.json)
  file(READ ${WORK_DIR}/table.txt table)
  if(NOT table MATCHES "Target: the measured thickness profile from"
     OR NOT table MATCHES "segment +x_mm +sheet_mm +measured_pct +predicted_pct +target_pct")
    message(FATAL_ERROR "table.txt:\n${table}")
  endif()
  file(READ ${WORK_DIR}/b.json json)
  string(JSON targets GET "${json}" input targets)
  string(JSON measured GET "${json}" measured measured_largest_percent)
  string(JSON predicted GET "${json}" measured predicted_largest_percent)
  string(JSON segments LENGTH "${json}" measured predicted_percent)
  if(NOT targets STREQUAL "measured-profile" OR NOT segments EQUAL 20
     OR NOT measured MATCHES "^6\\." OR NOT predicted MATCHES "^0\\.1")
    message(FATAL_ERROR "JSON: ${targets}, ${segments} segments, ${measured} -> ${predicted} %")
  endif()
  # The same profile across the whole sheet (mirrored about 1000 mm) folds
  # back into it: the same turns, and halves that do not differ.
  file(STRINGS ${EXAMPLES_DIR}/measured-profile.csv lines)
  list(POP_FRONT lines)
  set(left "")
  set(right "")
  foreach(line IN LISTS lines)
    string(REPLACE "," ";" fields "${line}")
    list(GET fields 0 x)
    list(GET fields 1 t)
    string(REPLACE "." "" tenths "${x}")
    math(EXPR up "10000 + ${tenths}")
    math(EXPR down "10000 - ${tenths}")
    string(REGEX REPLACE "([0-9])$" ".\\1" up "${up}")
    string(REGEX REPLACE "([0-9])$" ".\\1" down "${down}")
    string(APPEND right "${up}\t${t}\n")
    string(PREPEND left "${down}\t${t}\n")
  endforeach()
  file(WRITE ${WORK_DIR}/full.csv "${left}${right}")
  run(0 ${CLI} bolts ${die} --measured full.csv --full-width --csv full-b.csv --json full.json)
  file(READ ${WORK_DIR}/full.json json)
  string(JSON differ GET "${json}" measured halves_differ_percent)
  string(JSON half GET "${json}" measured sheet_half_width_mm)
  if(NOT differ MATCHES "^0(\\.0)?$" OR NOT half MATCHES "^325(\\.0)?$")
    message(FATAL_ERROR "folded: halves differ by ${differ} %, half width ${half} mm")
  endif()
  file(READ ${WORK_DIR}/b.csv once)
  file(READ ${WORK_DIR}/full-b.csv folded)
  if(NOT once STREQUAL folded)
    message(FATAL_ERROR "folded schedule differs:\n${once}\n${folded}")
  endif()

elseif(SCENARIO STREQUAL "bolts_bump")
  # The README's bump test: bolt 7 half a turn out on a lip coupled 0.3, 0.1
  # (made by the network, with the scanner's noise).
  set(bump --bump ${EXAMPLES_DIR}/measured-profile.csv ${EXAMPLES_DIR}/bump-after.csv)
  run(0 ${CLI} bolts ${die} ${bump} --bolt 7 --turns 0.5 --influence-out m.csv --json j.json)
  if(NOT out MATCHES "Bump test of bolt 7" OR NOT out MATCHES "bolt +x_mm +measured +model")
    message(FATAL_ERROR "${out}")
  endif()
  file(STRINGS ${WORK_DIR}/m.csv rows)
  list(LENGTH rows count)
  list(GET rows 6 row7)
  string(REPLACE "," ";" row7 "${row7}")
  list(LENGTH row7 figures)
  list(GET row7 6 own)
  if(NOT count EQUAL 13 OR NOT figures EQUAL 13 OR NOT own EQUAL 1)
    message(FATAL_ERROR "m.csv: ${count} rows, ${figures} figures, own ${own}")
  endif()
  file(READ ${WORK_DIR}/j.json json)
  string(JSON neighbour GET "${json}" bump measured_column 7)
  if(NOT neighbour MATCHES "^0\\.[23]")
    message(FATAL_ERROR "bolt 8's entry ${neighbour}")
  endif()
  # The measured column in use: the schedule takes the matrix.
  run(0 ${CLI} bolts ${die} --influence m.csv)
  if(NOT out MATCHES "Coupling: measured, m.csv")
    message(FATAL_ERROR "${out}")
  endif()
  foreach(case
      "1|--bolt 14 is not on the die, which has 13 bolts|--bolt|14|--turns|0.5"
      "64|--turns must be the turns given, not 0|--bolt|7|--turns|0"
      "64|--bolt must be a bolt's number from 1|--bolt|1.5|--turns|1"
      "64|requires --bolt|--turns|1")
    string(REPLACE "|" ";" fields "${case}")
    list(POP_FRONT fields code says)
    run(${code} ${CLI} bolts ${die} ${bump} ${fields} --influence-out x.csv)
    string(FIND "${err}" "${says}" at)
    if(at EQUAL -1 OR EXISTS ${WORK_DIR}/x.csv)
      message(FATAL_ERROR "${fields}: '${err}' does not say '${says}', or x.csv written")
    endif()
  endforeach()

elseif(SCENARIO STREQUAL "bolts_plot")
  run(0 ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
      ${CLI} bolts ${die} --neighbour 0.3 --plot bolts.svg)
  file(READ ${WORK_DIR}/bolts.svg svg LIMIT 4096)
  if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "bolts.svg is no SVG")
  endif()

else()
  message(FATAL_ERROR "unknown scenario ${SCENARIO}")
endif()
