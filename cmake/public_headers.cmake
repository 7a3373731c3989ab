# The library's headers as a consumer includes them: each header of a library folder copied to
# <output>/zoheap/<folder>/, its includes of the project's own headers ("machine/memory.hpp")
# rewritten to <zoheap/machine/memory.hpp>. A consumer then has only zoheap/ on its include path,
# in the build tree (add_subdirectory, FetchContent) as in the install tree. The copies are made
# at configure time and rewritten only when they change.

# zo_public_headers(<output dir> <folder>...): makes the copies; a change to a header configures
# the project again.
function(zo_public_headers output)
  list(JOIN ARGN "|" folders)
  set(generated)
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      set(copy ${output}/zoheap/${folder}/${name})
      file(READ ${header} text)
      string(REGEX REPLACE "#include \"((${folders})/[^\"]+)\"" "#include <zoheap/\\1>" text
             "${text}")
      set(old "")
      if(EXISTS ${copy})
        file(READ ${copy} old)
      endif()
      if(NOT old STREQUAL text)
        file(WRITE ${copy} "${text}")
      endif()
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
      list(APPEND generated ${copy})
    endforeach()
  endforeach()
  # A header gone from the sources goes from the copies too.
  file(GLOB_RECURSE copies ${output}/zoheap/*)
  foreach(copy ${copies})
    if(NOT copy IN_LIST generated)
      file(REMOVE ${copy})
    endif()
  endforeach()
endfunction()
