# The library's headers as a consumer includes them, all under the one prefix zoheap/, so that a
# consumer has only zoheap/ on its include path, in the build tree (add_subdirectory,
# FetchContent) as in the install tree. The copies are made at build time, each from its source
# by cmake/public_header.cmake, and rewritten only when they change: an edit of a header rebuilds
# what includes it, and configures nothing again.
#
# Three kinds of public header, each copied to <output>/zoheap/:
# - Folder headers: every *.hpp of a library folder, copied to zoheap/<folder>/<name>
#   (machine/memory.hpp is <zoheap/machine/memory.hpp>), less those of ZO_PRIVATE_HEADERS.
# - Top-level headers (ZO_TOP_LEVEL_HEADERS): a header of the source folder zoheap/ under the
#   name a consumer includes, copied one level up: zoheap/heap.hpp is <zoheap/heap.hpp>, not
#   <zoheap/zoheap/heap.hpp>, so the tree's spelling "zoheap/heap.hpp" and the consumer's agree.
#   To add one, put the file in zoheap/ and its path here; a C header (*.h) is added the same way.
# - Generated headers (ZO_GENERATED_HEADERS): cmake/<name>.in, configured with the project's
#   variables (@PROJECT_VERSION@, @ZO_HEAP_ASSERTIONS@, ...) and copied to zoheap/<name>. The tree
#   includes them as "zoheap/<name>" too, from the copies, which lie on the library's include path.
#
# Each copy's includes of the project's own headers ("machine/memory.hpp", "zoheap/heap.hpp")
# become includes under the prefix (<zoheap/machine/memory.hpp>, <zoheap/heap.hpp>); a public
# header that includes a private one stops the build. Every C++ header (*.hpp) gets the check
# that its consumer compiles C++20, around everything after its #pragma once, so that an older
# standard stops at one line that names C++20; a C header gets none.

set(ZO_TOP_LEVEL_HEADERS zoheap/heap.hpp zoheap/zoheap.h)
set(ZO_GENERATED_HEADERS version.hpp config.hpp)
# The internals of a folder, which only its own sources include.
set(ZO_PRIVATE_HEADERS machine/dos_internal.hpp machine/console_internal.hpp
                       views/heap_page_template.hpp
                       except/message_tables.hpp except/except_sites.hpp capi/session.hpp)

# The heap's debug assertions (the checks of its inline steps) follow the library's build: on when
# the library is compiled without NDEBUG. config.hpp records the choice, so a consumer's own NDEBUG
# changes nothing of the heap's code. A multi-configuration generator builds one header for all
# its configurations: there they are off.
function(zo_heap_assertions result)
  set(flags "${CMAKE_CXX_FLAGS}")
  if(NOT CMAKE_CONFIGURATION_TYPES)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
    string(APPEND flags " ${CMAKE_CXX_FLAGS_${type}}")
  endif()
  get_directory_property(definitions COMPILE_DEFINITIONS)
  if(CMAKE_CONFIGURATION_TYPES OR flags MATCHES "(^| )[-/]DNDEBUG([ =]|$)"
     OR "NDEBUG" IN_LIST definitions)
    set(${result} 0 PARENT_SCOPE)
  else()
    set(${result} 1 PARENT_SCOPE)
  endif()
endfunction()

# zo_public_headers(<target> <output dir> <folder>...): the custom target <target>, which makes
# the copies of the folders' public headers; the property ZO_PUBLIC_HEADERS of the project's
# directory lists them for the install.
function(zo_public_headers target output)
  foreach(header ${ZO_TOP_LEVEL_HEADERS} ${ZO_PRIVATE_HEADERS})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "cmake/public_headers.cmake names ${header}, which is not in the tree")
    endif()
  endforeach()
  set(top_level ${ZO_TOP_LEVEL_HEADERS})
  list(TRANSFORM ZO_GENERATED_HEADERS PREPEND zoheap/ OUTPUT_VARIABLE generated_names)
  list(APPEND top_level ${generated_names})
  # The settings every copy is made with; a change to them makes every copy again.
  list(JOIN ARGN "|" folders)
  set(settings ${PROJECT_BINARY_DIR}/public_headers/settings.cmake)
  string(CONCAT content "set(FOLDERS [[${folders}]])\n" "set(TOP_LEVEL [[${top_level}]])\n"
                       "set(PRIVATE [[${ZO_PRIVATE_HEADERS}]])\n")
  file(CONFIGURE OUTPUT ${settings} CONTENT "${content}")

  set(sources)
  set(names)
  foreach(folder ${ARGN})
    file(GLOB headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    list(REMOVE_ITEM headers ${ZO_PRIVATE_HEADERS} ${ZO_TOP_LEVEL_HEADERS})
    foreach(header ${headers})
      list(APPEND sources ${PROJECT_SOURCE_DIR}/${header})
      list(APPEND names zoheap/${header})
    endforeach()
  endforeach()
  foreach(header ${ZO_TOP_LEVEL_HEADERS})
    list(APPEND sources ${PROJECT_SOURCE_DIR}/${header})
    list(APPEND names ${header})
  endforeach()
  zo_heap_assertions(ZO_HEAP_ASSERTIONS)
  foreach(header ${ZO_GENERATED_HEADERS})
    set(configured ${PROJECT_BINARY_DIR}/public_headers/zoheap/${header})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${header}.in ${configured} @ONLY)
    list(APPEND sources ${configured})
    list(APPEND names zoheap/${header})
  endforeach()

  set(copies)
  foreach(source name IN ZIP_LISTS sources names)
    set(copy ${output}/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -D INPUT=${source} -D OUTPUT=${copy} -D NAME=${name}
              -D SETTINGS=${settings} -P ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
      DEPENDS ${source} ${settings} ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
      COMMENT "Public header ${name}" VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target} DEPENDS ${copies})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY ZO_PUBLIC_HEADERS ${names})

  # A header gone from the sources, or made private, goes from the copies too.
  file(GLOB_RECURSE existing ${output}/zoheap/*)
  list(REMOVE_ITEM existing ${copies})
  if(existing)
    file(REMOVE ${existing})
  endif()
endfunction()
