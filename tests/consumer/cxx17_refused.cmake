# A consumer compiled as C++17 is stopped by each installed C++ header at one error that names
# C++20; a C header (*.h) carries no such check and compiles. Run as
#   cmake -D CXX=<compiler> -D INCLUDE=<include dir of the tree> -D WORK=<folder>
#         -P cxx17_refused.cmake
file(REMOVE_RECURSE ${WORK})
file(GLOB_RECURSE headers RELATIVE ${INCLUDE} ${INCLUDE}/zoheap/*)
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER ${header} name)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source} "#include <${header}>\n")
  execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only -I${INCLUDE} ${source}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  string(REGEX MATCHALL "error:[^\n]*" errors "${output}")
  if(header MATCHES "\\.h$")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${header}, a C header, fails as C++17:\n${output}")
    endif()
  else()
    list(LENGTH errors count)
    if(status EQUAL 0 OR NOT count EQUAL 1 OR NOT errors MATCHES "C\\+\\+20")
      message(SEND_ERROR "${header} as C++17: not one error naming C++20:\n${output}")
    endif()
  endif()
endforeach()
