# Turns the page template into a C++ source that answers it as a string view:
#   cmake -D INPUT=<template> -D OUTPUT=<source.cpp> -D MARKER=<text> -P embed_page.cmake
# The template must be ASCII (so no compiler reads its bytes differently), hold MARKER exactly
# once, stay within the string literal length that every compiler takes, and not contain the raw
# literal's closing delimiter.
file(READ ${INPUT} page)
string(LENGTH "${page}" length)
if(length GREATER 65000)
  message(FATAL_ERROR "${INPUT}: ${length} bytes, more than one string literal takes")
endif()
string(REGEX MATCH "[^\t\n\r -~]" foreign "${page}")
if(foreign)
  message(FATAL_ERROR "${INPUT}: not ASCII; write other characters as entities or escapes")
endif()
string(FIND "${page}" "${MARKER}" first)
string(FIND "${page}" "${MARKER}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "${INPUT}: the marker ${MARKER} must appear exactly once")
endif()
string(FIND "${page}" ")zo_page\"" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${INPUT}: holds the literal's delimiter )zo_page\"")
endif()
file(WRITE ${OUTPUT}.new
  "// Generated from views/heap_page.html by cmake/embed_page.cmake; edit the template.\n"
  "#include \"views/heap_page_template.hpp\"\n\n"
  "namespace zo {\n\n"
  "std::string_view heap_page_template() noexcept {\n"
  "    return R\"zo_page(${page})zo_page\";\n"
  "}\n\n"
  "} // namespace zo\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
