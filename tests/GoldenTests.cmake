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
