# Builds the page template from its modules and turns it into a C++ source that answers it as
# string views:
#   cmake -D INPUT=<page.html> -D OUTPUT=<source.cpp> -D MARKER=<text> -P embed_page.cmake
# INPUT is the page's markup; each line of it that is only "@INCLUDE name@" stands for the file
# `name` of the same folder (its style, its scripts), put there whole. Every file must be ASCII (so
# no compiler reads its bytes differently) and not contain the raw literals' closing delimiter;
# the whole page must hold MARKER exactly once. The page goes into the source as pieces cut at
# line ends, each within the string literal length that every compiler takes.
cmake_minimum_required(VERSION 3.25)
set(piece_limit 60000)

function(check_ascii file text)
  string(REGEX MATCH "[^\t\n\r -~]" foreign "${text}")
  if(foreign)
    message(FATAL_ERROR "${file}: not ASCII; write other characters as entities or escapes")
  endif()
  string(FIND "${text}" ")zo_page\"" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${file}: holds the literal's delimiter )zo_page\"")
  endif()
endfunction()

get_filename_component(folder ${INPUT} DIRECTORY)
file(READ ${INPUT} markup)
check_ascii(${INPUT} "${markup}")
set(page "")
set(rest "${markup}")
while(TRUE)
  string(REGEX MATCH "\n@INCLUDE [A-Za-z0-9_.-]+@\n" include "${rest}")
  if(NOT include)
    break()
  endif()
  string(FIND "${rest}" "${include}" at)
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(STRIP "${include}" line)
  string(REGEX REPLACE "^@INCLUDE (.*)@$" "\\1" name "${line}")
  file(READ ${folder}/${name} module)
  check_ascii(${folder}/${name} "${module}")
  string(APPEND page "${before}\n${module}")
  string(LENGTH "${include}" length)
  math(EXPR after "${at} + ${length} - 1")
  string(SUBSTRING "${rest}" ${after} -1 rest)
endwhile()
string(APPEND page "${rest}")

string(FIND "${page}" "${MARKER}" first)
string(FIND "${page}" "${MARKER}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
  message(FATAL_ERROR "${INPUT}: the marker ${MARKER} must appear exactly once in the page")
endif()

# Pieces of at most piece_limit bytes, each ending at a line end where the page has one in reach.
set(pieces "")
string(LENGTH "${page}" left)
while(left GREATER 0)
  if(left GREATER piece_limit)
    string(SUBSTRING "${page}" 0 ${piece_limit} head)
    string(FIND "${head}" "\n" cut REVERSE)
    if(cut LESS 1)
      set(cut ${piece_limit})
    else()
      math(EXPR cut "${cut} + 1")
    endif()
  else()
    set(cut ${left})
  endif()
  string(SUBSTRING "${page}" 0 ${cut} piece)
  string(SUBSTRING "${page}" ${cut} -1 page)
  string(APPEND pieces "    R\"zo_page(${piece})zo_page\",\n")
  math(EXPR left "${left} - ${cut}")
endwhile()

file(WRITE ${OUTPUT}.new
  "// Generated from views/page/ by cmake/embed_page.cmake; edit the template's modules.\n"
  "#include \"views/heap_page_template.hpp\"\n\n"
  "namespace zo {\n\n"
  "namespace {\n\n"
  "constexpr std::string_view pieces[] = {\n"
  "${pieces}"
  "};\n\n"
  "} // namespace\n\n"
  "std::span<const std::string_view> heap_page_template() noexcept {\n"
  "    return pieces;\n"
  "}\n\n"
  "} // namespace zo\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
