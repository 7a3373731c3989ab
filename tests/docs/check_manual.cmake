# Formats a manual page as man formats it in a C locale (groff -Tascii, LC_ALL=C) with every
# warning, and checks what the pages share: one footer form, the project and its version, the
# month of the page; a SEE ALSO part that names the other program's page, valgrind(1) and the
# guide; and an EXIT STATUS part with the line of a failed write on standard output.
#   cmake -D GROFF=<groff> -D PAGE=<name.1.in> -D OTHER=<the other program> -P check_manual.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${GROFF} -man -Tascii -ww -P-bou ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -Tascii: status ${status}\n${warnings}")
endif()
get_filename_component(page ${PAGE} NAME_WE)
string(TOUPPER ${page} title)
file(STRINGS ${PAGE} th REGEX "^\\.TH ")
if(NOT th MATCHES "^\\.TH ${title} 1 \"[A-Z][a-z]+ [0-9][0-9][0-9][0-9]\" \"zoheap @PROJECT_VERSION@\" \"User Commands\"$")
  message(FATAL_ERROR "the footer of ${page}(1) is not of the one form: ${th}")
endif()
string(REGEX REPLACE "[ \n]+" " " flowed "${text}")
foreach(expected "SEE ALSO .*${OTHER}\\(1\\)" "SEE ALSO .*valgrind\\(1\\)" "SEE ALSO .*library\\.md"
        "EXIT STATUS .*${page}: write error on standard output: ")
  if(NOT flowed MATCHES "${expected}")
    message(FATAL_ERROR "${page}(1) lacks \"${expected}\"")
  endif()
endforeach()
