# The install rules, tried as a user would: everything installed under a
# fresh prefix, then the installed programs run from there. A file missing
# from the install (and so from the .deb, made from the same rules) fails here.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)
set(root ${WORK_DIR}/root)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR}/run
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN}\nexit code ${code}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${root})

foreach(file
    bin/corvalith bin/corvalith-cli bin/corvalith-plot bin/corvalith-workbench
    share/applications/corvalith.desktop share/applications/corvalith-workbench.desktop
    share/icons/hicolor/scalable/apps/corvalith.svg
    share/man/man1/corvalith-cli.1.gz share/man/man1/corvalith.1.gz
    share/man/man1/corvalith-workbench.1.gz share/man/man1/corvalith-plot.1.gz
    share/doc/corvalith/copyright share/doc/corvalith/changelog.Debian.gz)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
run(${DESKTOP_FILE_VALIDATE} ${root}/share/applications/corvalith.desktop)
run(${DESKTOP_FILE_VALIDATE} ${root}/share/applications/corvalith-workbench.desktop)

# The default die, and its charts drawn by the corvalith-plot installed
# beside corvalith-cli.
run(${root}/bin/corvalith-cli --decimal-separator . -o report.txt --plot charts.svg)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
  ${WORK_DIR}/run/report.txt ${GOLDEN_DIR}/default.report.txt RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the installed corvalith-cli wrote another report than the golden one")
endif()
file(READ ${WORK_DIR}/run/charts.svg svg LIMIT 4096)
if(NOT svg MATCHES "<svg")
  message(FATAL_ERROR "charts.svg is no SVG")
endif()

# The installed window starts and draws itself.
run(${root}/bin/corvalith --screenshot window.png)
file(SIZE ${WORK_DIR}/run/window.png size)
if(size LESS 1000)
  message(FATAL_ERROR "window.png has only ${size} bytes")
endif()

# The installed workbench starts and draws itself.
run(${root}/bin/corvalith-workbench --screenshot workbench.png)
file(SIZE ${WORK_DIR}/run/workbench.png size)
if(size LESS 1000)
  message(FATAL_ERROR "workbench.png has only ${size} bytes")
endif()
