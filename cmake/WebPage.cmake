# The web page inside a native build, so that cmake --install and the Debian
# package carry it: emscripten builds it in a folder of its own (the page is
# WebAssembly, the rest of this build is not).
find_program(CORVALITH_EMCMAKE emcmake REQUIRED)
set(web_build ${CMAKE_BINARY_DIR}/web-page)
set(web_dir ${web_build}/web)
# emscripten's tools look for Debian's node modules there when /usr/bin/node
# is not Debian's nodejs.
set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
add_custom_target(corvalith-web-page ALL
  COMMAND ${web_env} ${CORVALITH_EMCMAKE} ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${web_build}
    -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVALITH_BUILD_GUI=OFF -DCORVALITH_BUILD_CLI=OFF
    -DCORVALITH_BUILD_TESTS=OFF -DCORVALITH_BUILD_BENCH=OFF
  COMMAND ${web_env} ${CMAKE_COMMAND} --build ${web_build}
  COMMENT "Building the web page with emscripten in ${web_build}"
  VERBATIM)
install(FILES
  ${web_dir}/corvalith-web.mjs
  ${web_dir}/corvalith-web.wasm
  ${web_dir}/index.html
  ${web_dir}/page.js
  ${web_dir}/ticks.js
  ${web_dir}/page.css
  ${web_dir}/manifest.webmanifest
  ${web_dir}/icon.svg
  ${web_dir}/sw.js
  DESTINATION ${CMAKE_INSTALL_DATADIR}/corvalith/web)
