// The check of one language: the text is loaded for it exactly as the program loads it, and what
// the program would take from the file is compared, set by set and element by element, with the
// message catalogue.
#pragma once

#include "lngcheck/findings.hpp"

#include <string>

namespace zo::lngcheck {

// The findings about `text` (NUL-terminated, as read) for a language its header declares:
// - a load that fails: its parse error or library error, and nothing else;
// - a set the program never asks for (with the nearest known name), or a second set of a name;
// - a set kept from a fallback's line; a set missing from the file (notes);
// - per element the program takes: "*" (a note), a format whose conversions the program refuses;
// - a set with fewer or more elements than the program takes.
language_report check_language(const std::string& text, const std::string& language);

} // namespace zo::lngcheck
