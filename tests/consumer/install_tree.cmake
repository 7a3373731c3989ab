# Makes the install tree afresh and checks that it holds what a user of the package and of the
# program looks for. Run as cmake -D BUILD_DIR=<build> -D PREFIX=<tree> -D <dir>=<value>...
# -P install_tree.cmake, with the build's CMAKE_INSTALL_<dir> for BINDIR, LIBDIR, INCLUDEDIR,
# DATADIR and MANDIR.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(expected
  ${BINDIR}/heaptest
  ${BINDIR}/lngcheck
  ${LIBDIR}/libzoheap.a
  ${LIBDIR}/cmake/zoheap/zoheapConfig.cmake
  ${LIBDIR}/cmake/zoheap/zoheapConfigVersion.cmake
  ${LIBDIR}/cmake/zoheap/zoheapTargets.cmake
  ${INCLUDEDIR}/zoheap/zoheap/zoheap.hpp
  ${INCLUDEDIR}/zoheap/machine/console.hpp
  ${INCLUDEDIR}/zoheap/console/break_flag.hpp
  ${DATADIR}/zoheap/errors.lng
  ${MANDIR}/man1/heaptest.1
  ${MANDIR}/man1/lngcheck.1)
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install tree lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE driver_files ${PREFIX}/${INCLUDEDIR}/zoheap/test/*)
if(driver_files)
  message(FATAL_ERROR "the install tree holds the stress driver's headers: ${driver_files}")
endif()
