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
  ${LIBDIR}/pkgconfig/zoheap.pc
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

# Only the project's prefix stands on a consumer's include path, and the headers include each other
# under it.
file(GLOB top_level RELATIVE ${PREFIX}/${INCLUDEDIR} ${PREFIX}/${INCLUDEDIR}/*)
if(NOT top_level STREQUAL "zoheap")
  message(FATAL_ERROR "the include folder holds more than zoheap/: ${top_level}")
endif()
file(GLOB_RECURSE headers ${PREFIX}/${INCLUDEDIR}/zoheap/*)
foreach(header ${headers})
  file(STRINGS ${header} quoted REGEX "#include \"")
  if(quoted)
    message(FATAL_ERROR "${header} includes a header outside the prefix: ${quoted}")
  endif()
endforeach()

# The manual page names the language file where this install put it.
file(READ ${PREFIX}/${MANDIR}/man1/heaptest.1 page)
string(FIND "${page}" "${PREFIX}/${DATADIR}/zoheap/errors.lng" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the manual page does not name ${PREFIX}/${DATADIR}/zoheap/errors.lng")
endif()
