# The public headers are copied at build time: no header of the library is among the files whose
# change runs CMake again, so an edit of one rebuilds what includes it and configures nothing.
# Reads the rule of a Ninja build that configures again. Run as
#   cmake -D BUILD_DIR=<build> -P configure_dependencies.cmake
file(STRINGS ${BUILD_DIR}/build.ninja rule REGEX "^build build\\.ninja: RERUN_CMAKE ")
if(NOT rule)
  message(FATAL_ERROR "${BUILD_DIR}/build.ninja has no rule that configures again")
endif()
string(REPLACE " " ";" files "${rule}")
list(FILTER files INCLUDE REGEX "\\.(h|hpp)$")
if(files)
  message(FATAL_ERROR "a change of these headers configures again: ${files}")
endif()
