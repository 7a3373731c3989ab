# Makes the install tree afresh and checks that it holds what a user of the package and of the
# program looks for, and no header that a consumer may not include. Run as
#   cmake -D BUILD_DIR=<build> -D PREFIX=<tree> -D <dir>=<value>... -D VERSION=<version>
#         -D SHARED=<bool> [-D READELF=<program>] -P install_tree.cmake
# with the build's CMAKE_INSTALL_<dir> for BINDIR, LIBDIR, INCLUDEDIR, DATADIR, MANDIR and DOCDIR.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCH "^[0-9]+" major ${VERSION})
if(SHARED)
  set(library ${LIBDIR}/libzoheap.so ${LIBDIR}/libzoheap.so.${major}
              ${LIBDIR}/libzoheap.so.${VERSION})
  set(other_library ${LIBDIR}/libzoheap.a)
else()
  set(library ${LIBDIR}/libzoheap.a)
  set(other_library ${LIBDIR}/libzoheap.so)
endif()
set(expected
  ${BINDIR}/heaptest
  ${BINDIR}/lngcheck
  ${library}
  ${LIBDIR}/cmake/zoheap/zoheapConfig.cmake
  ${LIBDIR}/cmake/zoheap/zoheapConfigVersion.cmake
  ${LIBDIR}/cmake/zoheap/zoheapTargets.cmake
  ${INCLUDEDIR}/zoheap/heap.hpp
  ${INCLUDEDIR}/zoheap/zoheap.h
  ${INCLUDEDIR}/zoheap/version.hpp
  ${INCLUDEDIR}/zoheap/config.hpp
  ${INCLUDEDIR}/zoheap/zoheap/zoheap.hpp
  ${INCLUDEDIR}/zoheap/machine/console.hpp
  ${INCLUDEDIR}/zoheap/console/break_flag.hpp
  ${DATADIR}/zoheap/errors.lng
  ${LIBDIR}/pkgconfig/zoheap.pc
  ${MANDIR}/man1/heaptest.1
  ${MANDIR}/man1/lngcheck.1
  ${DOCDIR}/LICENSE
  ${DOCDIR}/CHANGELOG.md
  ${DOCDIR}/library.md
  ${DOCDIR}/heaptest-json.schema.json
  ${DOCDIR}/examples/CMakeLists.txt
  ${DOCDIR}/examples/global_heap.cpp
  ${DOCDIR}/examples/c_interface.c
  ${DOCDIR}/examples/greet.lng)
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install tree lacks ${file}")
  endif()
endforeach()

# The other kind of library stays out, and so do the internals of a folder, the driver's headers
# and a top-level header under the folder it lives in.
set(private
  ${other_library}
  ${INCLUDEDIR}/zoheap/machine/dos_internal.hpp
  ${INCLUDEDIR}/zoheap/machine/console_internal.hpp
  ${INCLUDEDIR}/zoheap/except/except_sites.hpp
  ${INCLUDEDIR}/zoheap/views/heap_page_template.hpp
  ${INCLUDEDIR}/zoheap/except/message_tables.hpp
  ${INCLUDEDIR}/zoheap/zoheap/heap.hpp
  ${INCLUDEDIR}/zoheap/zoheap/zoheap.h
  ${INCLUDEDIR}/zoheap/capi/session.hpp
  ${INCLUDEDIR}/zoheap/test)
foreach(file ${private})
  if(EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the install tree holds ${file}")
  endif()
endforeach()

# The shared library is known by its major version; the programs find it from where they lie.
if(SHARED AND READELF)
  execute_process(COMMAND ${READELF} -d ${PREFIX}/${LIBDIR}/libzoheap.so.${VERSION}
                  OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libzoheap\\.so\\.${major}\\]")
    message(FATAL_ERROR "libzoheap.so.${VERSION} has not the soname libzoheap.so.${major}:\n"
                        "${dynamic}")
  endif()
  execute_process(COMMAND ${READELF} -d ${PREFIX}/${BINDIR}/heaptest
                  OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  if(NOT dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[libzoheap\\.so\\.${major}\\]"
     OR NOT dynamic MATCHES "\\(RUNPATH\\)[^\n]*\\[\\$ORIGIN/")
    message(FATAL_ERROR "heaptest does not find libzoheap.so.${major} from its folder:\n${dynamic}")
  endif()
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

# The manual page names the language file and the documents where this install put them.
file(READ ${PREFIX}/${MANDIR}/man1/heaptest.1 page)
foreach(path ${DATADIR}/zoheap/errors.lng ${DOCDIR})
  string(FIND "${page}" "${PREFIX}/${path}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not name ${PREFIX}/${path}")
  endif()
endforeach()
