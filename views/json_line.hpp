// json_line: one JSON value on one line of standard output, staged like any console_line.
//
// Texts are escaped as JSON requires, and their bytes of 80h and more, code page 437 characters as
// the PC shows them, become the Unicode characters they stand for (as \u escapes, so the line
// itself is ASCII). `end` ends the line, hands it to the console and flushes the console.
#pragma once

#include "console/console_line.hpp"
#include "strings/json_writer.hpp"

namespace zo {

using json_line = json_writer<console_line, json_layout::line, json_charset::ascii>;

} // namespace zo
