# cpack -G DEB: a Debian package of what the install rules put under the
# prefix, installed under /usr. The shared libraries the programs link come
# from dpkg-shlibdeps; what Qt loads at run time it cannot see is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalith)
set(CPACK_PACKAGE_VENDOR "Corvalith")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "flow of a polymer melt through a flat sheet-extrusion T-die")
# Lines under 80 characters, as Debian's control files want them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Calculates the flow distribution across a T-die before and after the lip is"
  "adjusted, the adjusted lip openings, the retention times and the pressure"
  "distribution, written as a plain-text report. corvalith is the window,"
  "corvalith-workbench a second window where every edit recalculates,"
  "corvalith-cli the command line (reports, JSON, CSV, charts drawn by"
  "corvalith-plot, batches); /usr/share/corvalith/web holds the same"
  "calculation as a web page, and the Python module corvalith offers it to"
  "python3.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's own revision of the release: its changelog is then
# changelog.Debian, as Debian names it for a package of an upstream release.
set(CORVALITH_DEBIAN_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVALITH_DEBIAN_REVISION})
# Who answers for the package: its control file, copyright file and changelog.
set(CORVALITH_MAINTAINER "Corvalith developers <corvalith@example.org>"
  CACHE STRING "The package's maintainer, as Name <address>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CORVALITH_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins: offscreen for corvalith-plot, xcb or wayland for the
# window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The Python module is built for this python3 and hands out NumPy arrays.
if(CORVALITH_BUILD_PYTHON)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", python3 (>= ${CORVALITH_PYTHON_VERSION})"
    ", python3 (<< ${CORVALITH_PYTHON_VERSION}.99), python3-numpy")
endif()
# The window's font where the design's own is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")

# Debian's documents of every package: the copyright in the machine-readable
# format and the changelog, compressed without a name or time stamp so that
# two builds give the same bytes.
set(CORVALITH_COPYRIGHT_HOLDER "Corvalith developers")
set(CORVALITH_COPYRIGHT_YEARS 2026)
# SOURCE_DATE_EPOCH, where set, fixes the date as it does help2man's.
string(TIMESTAMP CORVALITH_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debian_docs ${CMAKE_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_docs}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.Debian.in ${debian_docs}/changelog.Debian
  @ONLY)
add_custom_command(OUTPUT ${debian_docs}/changelog.Debian.gz
  COMMAND gzip -9 -n -f -k changelog.Debian
  DEPENDS ${debian_docs}/changelog.Debian
  WORKING_DIRECTORY ${debian_docs}
  VERBATIM)
add_custom_target(corvalith-debian-changelog ALL DEPENDS ${debian_docs}/changelog.Debian.gz)
install(FILES ${debian_docs}/copyright ${debian_docs}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/corvalith)
if(CORVALITH_BUILD_CLI AND CORVALITH_STATIC_CLI AND NOT CORVALITH_SANITIZE AND NOT CORVALITH_FUZZ)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME corvalith)
endif()
include(CPack)
