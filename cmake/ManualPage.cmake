# corvalith_manual_page(TARGET NAME): the program's manual page, made by
# help2man from its --help so that the two never differ, installed to man1.
include_guard(GLOBAL)
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)

function(corvalith_manual_page target name)
  set(page ${CMAKE_BINARY_DIR}/${target}.1.gz)
  add_custom_command(OUTPUT ${page}
    # help2man decodes --help in its own locale, C unless told, whatever the
    # builder's: every non-ASCII character (the ° of °C) would become "?".
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --locale=C.UTF-8
      --version-string=${PROJECT_VERSION} --name=${name}
      --output=${target}.1 $<TARGET_FILE:${target}>
    COMMAND gzip -9 -n -f ${target}.1
    DEPENDS ${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    VERBATIM)
  add_custom_target(${target}-manual ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
