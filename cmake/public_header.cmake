# Makes one public header as a consumer includes it (cmake/public_headers.cmake says which and
# where):
#   cmake -D INPUT=<header> -D OUTPUT=<copy> -D NAME=<name under the prefix> -D SETTINGS=<file>
#         -P public_header.cmake
# SETTINGS sets FOLDERS (the library's folders joined by "|"), TOP_LEVEL (the names of the
# top-level headers, "zoheap/heap.hpp") and PRIVATE (the folders' headers left out). The copy is
# written only when it changes, so what includes it is rebuilt only then.
cmake_policy(VERSION 3.25)
include(${SETTINGS})

file(READ ${INPUT} text)

# Includes of the project's own headers, under the prefix: the top-level names as they stand,
# a folder's header under its folder.
foreach(header ${TOP_LEVEL})
  string(REPLACE "#include \"${header}\"" "#include <${header}>" text "${text}")
endforeach()
string(REGEX MATCHALL "#include \"(${FOLDERS})/[^\"]+\"" quoted "${text}")
foreach(include ${quoted})
  string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" header "${include}")
  if(header IN_LIST PRIVATE)
    message(FATAL_ERROR "${INPUT}: a public header includes ${header}, which no consumer may "
                        "include")
  endif()
endforeach()
string(REGEX REPLACE "#include \"((${FOLDERS})/[^\"]+)\"" "#include <zoheap/\\1>" text "${text}")

# A C++ header stops a build of an older standard at its first line.
if(NAME MATCHES "\\.hpp$")
  string(FIND "${text}" "#pragma once\n" once)
  if(once EQUAL -1)
    message(FATAL_ERROR "${INPUT}: a public header without #pragma once")
  endif()
  math(EXPR body "${once} + 13")
  string(SUBSTRING "${text}" 0 ${body} head)
  string(SUBSTRING "${text}" ${body} -1 rest)
  string(CONCAT text "${head}"
         "#if __cplusplus <= 201703L\n"
         "#error \"zoheap needs C++20: compile with -std=c++20 or later\"\n"
         "#else\n"
         "${rest}"
         "#endif // C++20\n")
endif()

file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
