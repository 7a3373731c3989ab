// Findings for the errors with which the library ends a load: a parse error where the parser
// located it, any other error of the library with its text.
#pragma once

#include "lngcheck/findings.hpp"

namespace zo {
class error;
class lng_parser_error;
} // namespace zo

namespace zo::lngcheck {

// Named by the code's built-in (untranslated) name: no message source is ever installed here.
// The offending line is its text "line".
finding parse_error_finding(const lng_parser_error& e);

// The error's module, line and text (the heap's memory_error, for one).
finding load_error_finding(const error& e);

} // namespace zo::lngcheck
