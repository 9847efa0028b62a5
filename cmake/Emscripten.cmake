# The core reports faults by throwing; emscripten ignores catch unless both
# compile and link use WebAssembly's own exceptions.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Link-time optimisation drops what the page never calls across the core's
# files: 15 KB less gzipped, and a calculation some 12 % faster.
add_compile_options(-flto)
add_link_options(-flto)

# Debian's nlohmann-json3-dev is header-only, but its headers sit in
# /usr/include, which must not come before emscripten's own C library
# headers: only its nlohmann folder is made visible.
find_path(CORVALITH_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  NO_DEFAULT_PATH REQUIRED)
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK ${CORVALITH_NLOHMANN_INCLUDE}/nlohmann ${host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

# Eigen's headers have a folder of their own, so it can be seen whole.
find_path(CORVALITH_EIGEN_INCLUDE Eigen/Dense PATHS /usr/include/eigen3 NO_CMAKE_FIND_ROOT_PATH
  NO_DEFAULT_PATH REQUIRED)
add_library(Eigen3::Eigen INTERFACE IMPORTED)
target_include_directories(Eigen3::Eigen SYSTEM INTERFACE ${CORVALITH_EIGEN_INCLUDE})
