# Builds the consumer, and the C program of the examples as C11, with the flags of zoheap.pc, as a
# project without CMake would, and runs them, for three trees: the install tree as installed, a copy of it moved to another folder, and one
# staged under DESTDIR for another prefix. Each tree's flags must name that tree alone, and its
# version must be the package's. Run as
#   cmake -D PKG_CONFIG=<program> -D CXX=<compiler> -D BUILD_DIR=<build> -D PREFIX=<tree>
#         -D LIBDIR=<lib dir of a tree> -D SOURCE=<main.cpp> -D CC=<C compiler>
#         -D C_SOURCE=<c_interface.c> -D WORK=<folder> -D SHARED=<bool> [-D READELF=<program>]
#         -P pkg_config.cmake
# With SHARED the program runs against the tree's libzoheap.so, which it must need by its soname.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The moved tree never stood where it was made, so a path of the original would not be there.
file(COPY ${PREFIX}/ DESTINATION ${WORK}/before-the-move)
file(RENAME ${WORK}/before-the-move ${WORK}/moved)
set(ENV{DESTDIR} ${WORK}/staged)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/zoheap
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
unset(ENV{DESTDIR})

foreach(tree installed moved staged)
  set(root_installed ${PREFIX})
  set(root_moved ${WORK}/moved)
  set(root_staged ${WORK}/staged/opt/zoheap)
  set(root ${root_${tree}})
  file(REAL_PATH ${root} real_root)
  set(ENV{PKG_CONFIG_PATH} ${root}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zoheap OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${PKG_CONFIG} --modversion zoheap OUTPUT_VARIABLE version
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  foreach(flag ${flags})
    if(flag MATCHES "^-[IL](.*)$")
      file(REAL_PATH ${CMAKE_MATCH_1} folder)
      string(FIND "${folder}/" "${real_root}/" at)
      if(NOT at EQUAL 0 OR NOT IS_DIRECTORY ${folder})
        message(FATAL_ERROR "${tree} tree: ${flag} is no folder of ${root}")
      endif()
    endif()
  endforeach()
  set(program ${WORK}/consumer-${tree})
  execute_process(COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror
                          "-DZO_PACKAGE_VERSION=\"${version}\"" ${SOURCE} ${flags} -o ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
  if(SHARED)
    set(ENV{LD_LIBRARY_PATH} ${root}/${LIBDIR})
    if(READELF)
      execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic
                      COMMAND_ERROR_IS_FATAL ANY)
      if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libzoheap\\.so\\.[0-9]+\\]")
        message(FATAL_ERROR "${tree} tree: the consumer does not need libzoheap.so by its soname")
      endif()
    endif()
  endif()
  execute_process(COMMAND ${program} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tree} tree: the consumer failed (${status}):\n${output}")
  endif()
  set(c_program ${WORK}/c-interface-${tree})
  execute_process(COMMAND ${CC} -std=c11 -Wall -Wextra -Wpedantic -Werror ${C_SOURCE} ${flags}
                          -o ${c_program}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${c_program} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tree} tree: the C program failed (${status}):\n${output}")
  endif()
endforeach()
