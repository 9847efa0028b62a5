# Writes ARCHIVE, the source archive pip builds the Python package from:
# corvalith-python-VERSION/ holding this folder's build files, package and
# tests, and in core/ the top CMakeLists.txt (the version and the core's
# source list), cmake/Version.h.in and CORE_FOLDERS.
#   cmake -DSOURCE_DIR=... -DARCHIVE=... -DVERSION=... -DCORE_FOLDERS=a;b -P SourceArchive.cmake
get_filename_component(out_dir ${ARCHIVE} DIRECTORY)
set(top corvalith-python-${VERSION})
set(stage ${out_dir}/python-archive)
file(REMOVE_RECURSE ${stage})
set(root ${stage}/${top})

file(COPY ${SOURCE_DIR}/python/pyproject.toml ${SOURCE_DIR}/python/setup.py
  ${SOURCE_DIR}/python/CorvalithModule.cpp DESTINATION ${root})
file(COPY ${SOURCE_DIR}/python/corvalith ${SOURCE_DIR}/python/tests DESTINATION ${root}
  FILES_MATCHING PATTERN "*.py" PATTERN "*.pyi" PATTERN "py.typed" PATTERN "*.sh"
  PATTERN "__pycache__" EXCLUDE)
file(COPY ${SOURCE_DIR}/CMakeLists.txt DESTINATION ${root}/core)
file(COPY ${SOURCE_DIR}/cmake/Version.h.in DESTINATION ${root}/core/cmake)
foreach(folder ${CORE_FOLDERS})
  file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${root}/core
    FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h")
endforeach()

# The core metadata of a source distribution, from pyproject.toml's fields.
file(READ ${SOURCE_DIR}/python/pyproject.toml pyproject)
string(REGEX MATCH "\ndescription = \"([^\"]*)\"" _ "${pyproject}")
set(summary "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nrequires-python = \"([^\"]*)\"" _ "${pyproject}")
set(requires_python "${CMAKE_MATCH_1}")
file(WRITE ${root}/PKG-INFO "Metadata-Version: 2.1
Name: corvalith
Version: ${VERSION}
Summary: ${summary}
Requires-Python: ${requires_python}
Requires-Dist: numpy
")

file(REMOVE ${ARCHIVE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${ARCHIVE} ${top}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${ARCHIVE}")
endif()
file(REMOVE_RECURSE ${stage})
