# cpack -G DEB: a Debian package of what the install rules put under the
# prefix, installed under /usr. The shared libraries the programs link come
# from dpkg-shlibdeps; what Qt loads at run time it cannot see is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalith)
set(CPACK_PACKAGE_VENDOR "Corvalith")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "flow of a polymer melt through a flat sheet-extrusion T-die")
set(CPACK_PACKAGE_DESCRIPTION
  "Calculates the flow distribution across a T-die before and after the lip is adjusted, the adjusted lip openings, the retention times and the pressure distribution, written as a plain-text report. corvalith is the window, corvalith-cli the command line (reports, JSON, CSV, charts, batches).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvalith developers <corvalith@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins: offscreen for corvalith-plot, xcb or wayland for the
# window.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The window's font where the design's own is missing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic")
include(CPack)
