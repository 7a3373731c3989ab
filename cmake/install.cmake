# Install rules: the library with its headers, its CMake package and its pkg-config file, the
# programs with their manual pages, and the documents.
include(CMakePackageConfigHelpers)

set(ZO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoheap)

# The public headers as a consumer includes them (cmake/public_headers.cmake): include/zoheap/...,
# so that -I<prefix>/include puts only zoheap/ on the include path.
get_property(zo_public_headers DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY ZO_PUBLIC_HEADERS)
foreach(header ${zo_public_headers})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_BINARY_DIR}/include/${header}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()
install(TARGETS zoheap EXPORT zoheapTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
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
# @PROJECT_VERSION@, @PROJECT_DESCRIPTION@ and @CMAKE_INSTALL_FULL_<DIR>@ for BINDIR, LIBDIR,
# INCLUDEDIR, DATADIR, MANDIR and DOCDIR, and installs it to <destination>. With a
# condition (a CMake expression that the install evaluates), the file is made and installed only
# where it holds.
set(ZO_CONFIGURED_DIRS BINDIR LIBDIR INCLUDEDIR DATADIR MANDIR DOCDIR)
function(zo_install_configured input output destination)
  string(CONCAT code "set(PROJECT_VERSION [[${PROJECT_VERSION}]])\n"
                     "set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])\n")
  foreach(dir ${ZO_CONFIGURED_DIRS})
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

# The pkg-config file, beside the CMake package. Its paths are relative to its own folder
# (${pcfiledir}), so a tree moved elsewhere or staged under DESTDIR still gives the right flags;
# an install folder given as an absolute path stays absolute.
set(zo_pc_folder ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE ${zo_pc_folder})
  set(ZO_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH zo_up /prefix/${zo_pc_folder} /prefix)
  string(REGEX REPLACE "/$" "" zo_up ${zo_up})
  set(ZO_PC_PREFIX "\${pcfiledir}/${zo_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(ZO_PC_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(ZO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(ZO_PC_KEEP_PAGE_OPTION "")
if(ZO_KEEP_PAGE_OPTION)
  set(ZO_PC_KEEP_PAGE_OPTION "${ZO_KEEP_PAGE_OPTION} ")
endif()
set(ZO_VALGRIND_CFLAGS "")
if(ZO_VALGRIND)
  set(ZO_VALGRIND_CFLAGS " -DZO_VALGRIND=1")
endif()
# A C program links the static library with a C linker, which needs the C++ run time named; the
# shared library names it itself.
set(ZO_PC_RUNTIME_LIBS "")
if(NOT BUILD_SHARED_LIBS)
  set(ZO_PC_RUNTIME_LIBS " -lstdc++ -lm")
endif()
configure_file(cmake/zoheap.pc.in ${PROJECT_BINARY_DIR}/installed/zoheap.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/installed/zoheap.pc DESTINATION ${zo_pc_folder})

# The documents: the licence, the change log, the guide with the sources of its examples, and the
# schema of heaptest's JSON output.
install(FILES LICENSE CHANGELOG.md docs/library.md docs/heaptest-json.schema.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.c" PATTERN "*.cpp" PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.lng"
                       PATTERN "CMakeLists.txt")

# zo_install_program(<target> MANUAL <page>.<section>.in): installs the program and its manual
# page. A program that was not built (the build was asked for another target) is left out with
# its page, and the install says so. The build tree gets the page too, as man/<page>, for the
# prefix it was configured with (`man -l build/man/heaptest.1`). Linked with the shared library,
# the installed program finds it in the tree's library folder, wherever the tree is moved.
function(zo_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANUAL" "")
  if(BUILD_SHARED_LIBS)
    if(IS_ABSOLUTE ${CMAKE_INSTALL_BINDIR} OR IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
      set(rpath ${CMAKE_INSTALL_FULL_LIBDIR})
    else()
      file(RELATIVE_PATH rpath /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
      set(rpath "$ORIGIN/${rpath}")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
  endif()
  install(TARGETS ${target} OPTIONAL RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_filename_component(page ${arg_MANUAL} NAME_WLE)
  get_filename_component(input ${arg_MANUAL} ABSOLUTE)
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${input} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  set(built "EXISTS \"$<TARGET_FILE:${target}>\"")
  string(CONCAT notice "if(NOT ${built})\n"
         "  message(STATUS \"Not installed: ${target} and its manual page; ${target} was not built \"\n"
         "                 \"(cmake --build ${PROJECT_BINARY_DIR} --target ${target} builds it)\")\n"
         "endif()")
  install(CODE "${notice}")
  zo_install_configured(${input} ${PROJECT_BINARY_DIR}/installed/man/${page}
                        ${CMAKE_INSTALL_MANDIR}/man${section} "${built}")
endfunction()
