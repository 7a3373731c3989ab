# Install rules: the library with its headers and package configuration, and the programs.
include(CMakePackageConfigHelpers)

set(ZO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zoheap)

# The headers go under include/zoheap with their folders, so that their own includes
# ("machine/console.hpp") resolve against -I<prefix>/include/zoheap.
foreach(folder ${ZO_LIBRARY_FOLDERS})
  install(DIRECTORY ${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zoheap/${folder}
          FILES_MATCHING PATTERN "*.hpp")
endforeach()
install(TARGETS zoheap EXPORT zoheapTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT zoheapTargets NAMESPACE zo:: DESTINATION ${ZO_PACKAGE_DIR})

configure_package_config_file(cmake/zoheapConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoheapConfig.cmake INSTALL_DESTINATION ${ZO_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoheapConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoheapConfig.cmake ${PROJECT_BINARY_DIR}/zoheapConfigVersion.cmake
        DESTINATION ${ZO_PACKAGE_DIR})

# zo_install_program(<target> MANUAL <page>.<section>.in): installs the program and its manual
# page, which is configured first (@PROJECT_VERSION@, @CMAKE_INSTALL_FULL_DATADIR@ and the like).
function(zo_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "MANUAL" "")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_filename_component(page ${arg_MANUAL} NAME_WLE)
  string(REGEX MATCH "[0-9]$" section ${page})
  configure_file(${arg_MANUAL} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()
