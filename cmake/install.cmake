# Install rules: the library with its headers, its CMake package and its pkg-config file, and the
# programs with their manual pages.
include(CMakePackageConfigHelpers)

set(ZO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoheap)

# The headers as a consumer includes them (cmake/public_headers.cmake): include/zoheap/<folder>/,
# so that -I<prefix>/include puts only zoheap/ on the include path.
install(DIRECTORY ${PROJECT_BINARY_DIR}/include/zoheap DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zoheap EXPORT zoheapTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT zoheapTargets NAMESPACE zo:: DESTINATION ${ZO_PACKAGE_DIR})

configure_package_config_file(cmake/zoheapConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoheapConfig.cmake INSTALL_DESTINATION ${ZO_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoheapConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoheapConfig.cmake ${PROJECT_BINARY_DIR}/zoheapConfigVersion.cmake
        DESTINATION ${ZO_PACKAGE_DIR})

# Files that name installed paths are configured as they are installed, for the prefix of that
# install (`cmake --install --prefix P` chooses it then): zo_install_configured(<input> <output>
# <destination> [<condition>]) configures <input> into <output> under the build tree with
# @PROJECT_VERSION@, @PROJECT_DESCRIPTION@, @ZO_VALGRIND_CFLAGS@ and @CMAKE_INSTALL_FULL_<DIR>@
# for BINDIR, LIBDIR, INCLUDEDIR, DATADIR and MANDIR, and installs it to <destination>. With a
# condition (a CMake expression that the install evaluates), the file is made and installed only
# where it holds.
set(ZO_VALGRIND_CFLAGS "")
if(ZO_VALGRIND)
  set(ZO_VALGRIND_CFLAGS " -DZO_VALGRIND=1")
endif()
function(zo_install_configured input output destination)
  string(CONCAT code "set(PROJECT_VERSION [[${PROJECT_VERSION}]])\n"
                     "set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])\n"
                     "set(ZO_VALGRIND_CFLAGS [[${ZO_VALGRIND_CFLAGS}]])\n")
  foreach(dir BINDIR LIBDIR INCLUDEDIR DATADIR MANDIR)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
      string(APPEND code "set(CMAKE_INSTALL_FULL_${dir} [[${CMAKE_INSTALL_${dir}}]])\n")
    else()
      string(APPEND code
             "set(CMAKE_INSTALL_FULL_${dir} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${dir}}\")\n")
    endif()
  endforeach()
  set(configure "configure_file([[${input}]] [[${output}]] @ONLY)")
  if(ARGC GREATER 3)
    string(APPEND code "if(${ARGV3})\n  ${configure}\nelse()\n  file(REMOVE [[${output}]])\nendif()")
  else()
    string(APPEND code "${configure}")
  endif()
  install(CODE "${code}")
  install(FILES ${output} DESTINATION ${destination} OPTIONAL)
endfunction()

# The pkg-config file, beside the CMake package.
zo_install_configured(${PROJECT_SOURCE_DIR}/cmake/zoheap.pc.in ${PROJECT_BINARY_DIR}/installed/zoheap.pc
                      ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# zo_install_program(<target> MANUAL <page>.<section>.in): installs the program and its manual
# page. A program that was not built (the build was asked for another target) is left out with
# its page, and the install says so.
function(zo_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANUAL" "")
  install(TARGETS ${target} OPTIONAL RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_filename_component(page ${arg_MANUAL} NAME_WLE)
  get_filename_component(input ${arg_MANUAL} ABSOLUTE)
  string(REGEX MATCH "[0-9]$" section ${page})
  set(built "EXISTS \"$<TARGET_FILE:${target}>\"")
  string(CONCAT notice "if(NOT ${built})\n"
         "  message(STATUS \"Not installed: ${target} and its manual page; ${target} was not built \"\n"
         "                 \"(cmake --build ${PROJECT_BINARY_DIR} --target ${target} builds it)\")\n"
         "endif()")
  install(CODE "${notice}")
  zo_install_configured(${input} ${PROJECT_BINARY_DIR}/installed/man/${page}
                        ${CMAKE_INSTALL_MANDIR}/man${section} "${built}")
endfunction()
